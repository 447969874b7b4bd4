/*
 * Wraps the standard streams: binary output on Windows, a terminal test, and checked writes.
 */
#include "Console.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#else
#include <unistd.h>
#endif

#include "ExitCode.h"
#include "Report.h"

void UseBinaryStdio() {
#ifdef _WIN32
  _setmode(_fileno(stdout), _O_BINARY);
  _setmode(_fileno(stderr), _O_BINARY);
#endif
}

bool StderrIsTerminal() {
#ifdef _WIN32
  return _isatty(_fileno(stderr)) != 0;
#else
  return isatty(STDERR_FILENO) != 0;
#endif
}

bool WriteStdout(const void *data, size_t size) { return std::fwrite(data, 1, size, stdout) == size; }

// Call it last: fwrite may only fill a buffer, so a full disk can show up first at the flush. A
// failed write replaces whatever status the command had.
int FinishStdout(int status) {
  if (std::fflush(stdout) != 0 || std::ferror(stdout)) {
    ReportError(std::string("cannot write to standard output: ") + std::strerror(errno));
    return kExitFailure;
  }
  return status;
}
