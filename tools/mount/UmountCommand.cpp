// dvd-image umount: fusermount3 -u, run directly (no shell sees the path).
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "Mount.h"

const char kUmountSynopsis[] = "DIR";
const char kUmountHelp[] =
    "Unmounts a folder mounted by dvd-image mount (runs fusermount3 -u DIR);\n"
    "the server then ends. Exit status: 0 unmounted; 1 fusermount3 could not\n"
    "unmount (it says why); 2 bad command line.\n";

int RunUmount(const std::vector<std::string> &words) {
  std::vector<std::string> operands;
  bool optionsEnded = false;
  for (const std::string &word : words) {
    // Words are judged left to right, so "DIR --help" still prints the help, while "-x --help"
    // stops at the unknown -x.
    if (!optionsEnded && (word == "-h" || word == "--help")) {
      std::printf("Usage: dvd-image umount %s\n%s", kUmountSynopsis, kUmountHelp);
      return kExitOk;
    }
    if (!optionsEnded && word == "--") {
      optionsEnded = true;
      continue;
    }
    // A lone "-" has size 1 and passes as an operand, as does everything after "--".
    if (!optionsEnded && word.size() > 1 && word[0] == '-') {
      std::fprintf(stderr, "dvd-image: unknown option %s (see dvd-image umount --help)\n", word.c_str());
      return kExitUsage;
    }
    operands.push_back(word);
  }
  if (operands.size() != 1) {
    std::fprintf(stderr, "dvd-image: umount takes one DIR (see dvd-image umount --help)\n");
    return kExitUsage;
  }
  // Output still buffered here goes out first, so it comes before anything fusermount3 writes to
  // the same place.
  std::fflush(nullptr);
  const pid_t child = fork();
  if (child < 0) {
    std::fprintf(stderr, "dvd-image: cannot run fusermount3: %s\n", std::strerror(errno));
    return kExitFailure;
  }
  if (child == 0) {
    // "--" so that a DIR starting with '-' stays a path.
    char *argv[] = {const_cast<char *>("fusermount3"), const_cast<char *>("-u"), const_cast<char *>("--"),
                    const_cast<char *>(operands[0].c_str()), nullptr};
    // Looks fusermount3 up in PATH and returns only on failure, so the lines below run just when
    // it could not be started.
    execvp(argv[0], argv);
    std::fprintf(stderr, "dvd-image: cannot run fusermount3: %s\n", std::strerror(errno));
    // Ends the child without the exit handlers and stdio flushing that belong to the parent; the
    // parent turns 127 into kExitFailure.
    _exit(127);
  }
  int status = 0;
  // A signal can interrupt the wait; retrying on EINTR keeps status from being read before the
  // child has ended.
  while (waitpid(child, &status, 0) < 0)
    if (errno != EINTR)
      return kExitFailure;
  // fusermount3's own statuses would mean other things in the tool's table.
  return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? kExitOk : kExitFailure;
}
