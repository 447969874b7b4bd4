/*
 * Carries out the system interface declared in System.h with POSIX calls. Output goes straight to
 * the descriptors, an interrupt runs one registered clean-up function, and standard input is
 * turned into a path that can be opened by name. OnInterrupt has to run before the clean-up can
 * take effect, and worker threads call LeaveInterruptsToOthers so that the signal lands on a
 * thread that may wait for them. Functions that can fail return false or an empty string, some
 * with the reason in why.
 */
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <pthread.h>
#include <sched.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "System.h"
#include "Text.h"

const bool kWindowsNames = false;

// Bytes go out as written already; the tool gathers its own blocks.
void UseBinaryStdio() {}

bool StdoutIsTerminal() { return isatty(STDOUT_FILENO) != 0; }
bool StderrIsTerminal() { return isatty(STDERR_FILENO) != 0; }

// write may take only part of the data, so the loop goes on from where it stopped: of 100 bytes
// with 60 taken, the next round sends 40. On a false return errno is still the one write left, and
// SendToStdout in Terminal.cpp reads it for its message.
bool WriteToStdout(const void *data, size_t size, bool *closed) {
  const char *at = (const char *)data;
  while (size > 0) {
    const ssize_t n = write(STDOUT_FILENO, at, size);
    if (n < 0 && errno == EINTR)
      continue;
    if (n <= 0) {
      if (closed)
        *closed = n < 0 && errno == EPIPE;
      return false;
    }
    at += n;
    size -= (size_t)n;
  }
  return true;
}

void WriteToStderr(const std::string &text) {
  std::fwrite(text.data(), 1, text.size(), stderr);
  std::fflush(stderr);
}

bool LocalTime(int64_t seconds, std::tm &out) {
  const time_t t = (time_t)seconds;
  return localtime_r(&t, &out) != nullptr;
}

namespace {

void (*interruptCleanUp)() = nullptr;

// The signal is blocked while its own handler runs, so the raise stays pending until the handler
// returns. By then the default action is back, and the process ends as killed by that signal,
// which a parent can tell from a normal exit.
void HandleInterrupt(int signal) {
  if (interruptCleanUp)
    interruptCleanUp();
  std::signal(signal, SIG_DFL);
  std::raise(signal);
}

}  // namespace

void OnInterrupt(void (*cleanUp)()) {
  // Set before the handlers are installed, so that a signal arriving at once already finds it.
  interruptCleanUp = cleanUp;
  struct sigaction action;
  std::memset(&action, 0, sizeof action);
  action.sa_handler = HandleInterrupt;
  sigemptyset(&action.sa_mask);
  sigaction(SIGINT, &action, nullptr);
  sigaction(SIGTERM, &action, nullptr);
  sigaction(SIGHUP, &action, nullptr);
}

// Blocks the signals for the calling thread alone, so each worker has to call it itself. A signal
// sent to the process then goes to a thread that has not blocked it.
void LeaveInterruptsToOthers() {
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, SIGINT);
  sigaddset(&set, SIGTERM);
  sigaddset(&set, SIGHUP);
  pthread_sigmask(SIG_BLOCK, &set, nullptr);
}

// Where the system cannot, the thread shares the table as before.
void KeepOwnDescriptors() { unshare(CLONE_FILES); }

std::string ErrorText(int error) { return std::strerror(error); }

bool PathIsDirectory(const std::string &path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

std::string AnsiToUtf8(const std::string &ansi) { return RepairUtf8(ansi); }
std::string Utf8ToAnsi(const std::string &utf8) { return utf8; }

std::string LowerCaseName(const std::string &utf8) {
  std::string lower = utf8;
  for (char &c : lower)
    if (c >= 'A' && c <= 'Z')
      c = (char)(c - 'A' + 'a');
  return lower;
}

std::string StandardInputImage(std::string &why) {
  struct stat st;
  if (fstat(STDIN_FILENO, &st) != 0) {
    why = "standard input: " + std::string(std::strerror(errno));
    return std::string();
  }
  // A redirected file is opened as it is, without a copy. Pipes and terminals go on to the copy
  // below.
  if (S_ISREG(st.st_mode))
    return "/proc/self/fd/0";
  const char *tmp = std::getenv("TMPDIR");
  const std::string dir = tmp && *tmp ? tmp : "/tmp";
  std::string path = dir + "/dvd-image-stdin-XXXXXX";
  // mkostemp writes the chosen name over the X's in path, and unlink below needs that name.
  const int fd = mkostemp(&path[0], O_CLOEXEC);
  if (fd < 0) {
    why = "cannot make a copy of standard input in " + dir + ": " + std::strerror(errno);
    return std::string();
  }
  // Nameless from the start, the copy goes with the process however it ends.
  unlink(path.c_str());
  static char buffer[1 << 16];
  for (;;) {
    const ssize_t n = read(STDIN_FILENO, buffer, sizeof buffer);
    if (n == 0)
      break;
    if (n < 0 && errno == EINTR)
      continue;
    if (n < 0) {
      why = "cannot read standard input: " + std::string(std::strerror(errno));
      close(fd);
      return std::string();
    }
    for (ssize_t done = 0; done < n;) {
      const ssize_t w = write(fd, buffer + done, (size_t)(n - done));
      if (w < 0 && errno == EINTR)
        continue;
      if (w <= 0) {
        // A write that takes nothing sets no errno, so it is reported as a full disk.
        const int error = w < 0 ? errno : ENOSPC;
        why = (error == ENOSPC || error == EDQUOT
                   ? "no room in " + dir + " for a copy of the image on standard input (TMPDIR names another place): "
                   : "cannot copy standard input to " + dir + ": ") +
              std::strerror(error);
        close(fd);
        return std::string();
      }
      done += w;
    }
  }
  // The descriptor stays open on purpose: the file has no name left, so closing it would free the
  // data before the image is opened.
  return "/proc/self/fd/" + std::to_string(fd);
}

bool CanReadFile(const std::string &utf8Path, std::string &why) {
  struct stat st;
  if (stat(utf8Path.c_str(), &st) != 0) {
    why = std::strerror(errno);
    return false;
  }
  if (S_ISDIR(st.st_mode)) {
    why = "is a directory";
    return false;
  }
  if (access(utf8Path.c_str(), R_OK) != 0) {
    why = std::strerror(errno);
    return false;
  }
  return true;
}

HostEntry LookAtHostEntry(const std::string &utf8Path) {
  HostEntry out;
  struct stat st;
  // Any failure of lstat, not just an absent file, is given as Missing.
  if (lstat(utf8Path.c_str(), &st) != 0)
    return out;
  out.kind = S_ISDIR(st.st_mode)   ? HostEntry::Directory
             : S_ISREG(st.st_mode) ? HostEntry::File
             : S_ISLNK(st.st_mode) ? HostEntry::Symlink
                                   : HostEntry::Other;
  out.size = (uint64_t)st.st_size;
  out.mode = st.st_mode & 07777;
  out.hasMode = true;
  out.modified = (int64_t)st.st_mtime;
  if (out.kind == HostEntry::Symlink) {
    // The size lstat gives is the target's length; a link that grew since
    // reads short and is read again.
    std::string target(out.size + 1, '\0');
    const ssize_t n = readlink(utf8Path.c_str(), &target[0], target.size());
    // A completely filled buffer may hold a cut-off target, so linkTarget then stays empty. With a
    // size of 5 the buffer has 6 bytes: 5 read are taken, 6 are not.
    if (n >= 0 && (size_t)n < target.size())
      out.linkTarget.assign(target.data(), (size_t)n);
  }
  return out;
}
