#include "Terminal.h"

#include <cerrno>
#include <cstdio>
#include <mutex>

#include "Format.h"
#include "System.h"
#include "Text.h"

namespace {

std::mutex &StderrLock() {
  static std::mutex lock;
  return lock;
}

size_t statusWidth = 0;  // guarded by StderrLock
bool stdoutClosed = false;
bool stdoutFailed = false;
int stdoutError = 0;

void EraseStatusLocked() {
  if (statusWidth == 0)
    return;
  WriteToStderr("\r" + std::string(statusWidth, ' ') + "\r");
  statusWidth = 0;
}

void Emit(const char *prefix, const std::string &message) {
  std::lock_guard<std::mutex> hold(StderrLock());
  EraseStatusLocked();
  WriteToStderr(std::string("dvd-image: ") + prefix + message + "\n");
}

void ShowStatusLine(const std::string &line) {
  std::lock_guard<std::mutex> hold(StderrLock());
  // Pad over the rest of a longer previous line.
  const size_t pad = statusWidth > line.size() ? statusWidth - line.size() : 0;
  WriteToStderr("\r" + line + std::string(pad, ' ') + (pad ? "\r" + line : std::string()));
  statusWidth = line.size();
}

void KeepStatusLine() {
  std::lock_guard<std::mutex> hold(StderrLock());
  if (statusWidth == 0)
    return;
  WriteToStderr("\n");
  statusWidth = 0;
}

}  // namespace

void ReportError(const std::string &message) { Emit("", message); }

void ReportNote(const std::string &message) { Emit("note: ", message); }

std::string Quoted(const std::string &text) {
  static const bool terminal = StderrIsTerminal();
  if (terminal && NeedsTerminalQuoting(text))
    return TerminalQuoted(text);
  return "'" + text + "'";
}

std::string Shown(const std::string &name) {
  static const bool terminal = StdoutIsTerminal();
  return terminal ? TerminalQuoted(name) : name;
}

bool WriteStdout(const void *data, size_t size) {
  if (stdoutClosed || stdoutFailed)
    return false;
  bool closed = false;
  if (WriteToStdout(data, size, &closed))
    return true;
  if (closed) {
    stdoutClosed = true;
  } else {
    stdoutFailed = true;
    stdoutError = errno;
  }
  return false;
}

int FinishStdout(int status) {
  if (!stdoutClosed && !stdoutFailed && std::fflush(stdout) != 0) {
    stdoutFailed = true;
    stdoutError = errno;
  }
  if (stdoutFailed && !stdoutClosed) {
    ReportError("cannot write to standard output: " + ErrorText(stdoutError));
    return kExitFailure;
  }
  return status;
}

namespace {

// Work that ends sooner shows no line at all.
constexpr std::chrono::milliseconds kLongAfter(1000);
constexpr std::chrono::milliseconds kEvery(200);

}  // namespace

Progress::Progress(Mode mode, unsigned long long files, unsigned long long bytes)
    : mode_(mode), totalFiles_(files), totalBytes_(bytes), start_(std::chrono::steady_clock::now()), last_(start_) {}

void Progress::Add(unsigned long long bytes, unsigned long long files) {
  bytes_ += bytes;
  files_ += files;
  if (mode_ == Never)
    return;
  const auto now = std::chrono::steady_clock::now();
  if (mode_ == WhenLong && now - start_ < kLongAfter)
    return;
  if (shown_ && now - last_ < kEvery)
    return;
  Show(now);
}

void Progress::Show(std::chrono::steady_clock::time_point now) {
  last_ = now;
  shown_ = true;
  const double seconds = std::chrono::duration<double>(now - start_).count();
  const unsigned long long rate = seconds > 0 ? (unsigned long long)(bytes_ / seconds) : 0;
  const unsigned percent = totalBytes_ ? (unsigned)(bytes_ * 100 / totalBytes_) : 100;
  ShowStatusLine("extracting: " + std::to_string(files_) + " of " + std::to_string(totalFiles_) + " files, " +
                 HumanBytes(bytes_) + " of " + HumanBytes(totalBytes_) + " (" + std::to_string(percent) + "%), " +
                 HumanBytes(rate) + "/s");
}

void Progress::Done() {
  if (mode_ == Always || shown_) {
    Show(std::chrono::steady_clock::now());
    KeepStatusLine();
  }
}
