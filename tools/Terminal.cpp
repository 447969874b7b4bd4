/*
 * Gathers results for standard output into one block and keeps messages and the progress line on
 * standard error from running into each other. Small writes are copied by the inline WriteStdout
 * in the header; Put takes over when the block is missing or full, and SendToStdout hands the
 * bytes to the system. The first failure there is remembered and stops all later output, and
 * FinishStdout turns it into a message and an exit code. Both progress classes draw through the
 * same status line, whose width is kept so that it can be overwritten or erased.
 */
#include "Terminal.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <mutex>

#include "Format.h"
#include "System.h"
#include "Text.h"

namespace {

// As a local static, the mutex is made at its first use, whichever thread comes first.
std::mutex &StderrLock() {
  static std::mutex lock;
  return lock;
}

size_t statusWidth = 0;  // guarded by StderrLock
// These two are kept apart because a reader that went away ends the output quietly, while a real
// failure is reported. Neither is ever reset.
bool stdoutClosed = false;
bool stdoutFailed = false;
int stdoutError = 0;

// The caller must hold StderrLock. The mutex is not recursive, so taking it here would hang Emit
// and EraseStatusLine.
void EraseStatusLocked() {
  if (statusWidth == 0)
    return;
  WriteToStderr("\r" + std::string(statusWidth, ' ') + "\r");
  statusWidth = 0;
}

void Emit(const char *prefix, const std::string &message) {
  // Held until the message is out, so that no other thread can draw a status line in between.
  // FlushStdout only records a failure; reporting it from there would take this lock again.
  std::lock_guard<std::mutex> hold(StderrLock());
  // What stdout gathered came first; on a shared terminal it shows first.
  FlushStdout();
  EraseStatusLocked();
  WriteToStderr(std::string("dvd-image: ") + prefix + message + "\n");
}

void ShowStatusLine(const std::string &line) {
  std::lock_guard<std::mutex> hold(StderrLock());
  // Pad over the rest of a longer previous line.
  const size_t pad = statusWidth > line.size() ? statusWidth - line.size() : 0;
  // A 55-character line after one of 60 gets 5 spaces, and is then written again so that the
  // cursor stands right behind its text.
  WriteToStderr("\r" + line + std::string(pad, ' ') + (pad ? "\r" + line : std::string()));
  statusWidth = line.size();
}

void EraseStatusLine() {
  std::lock_guard<std::mutex> hold(StderrLock());
  EraseStatusLocked();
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
  // TerminalQuoted brings its own quotes: a, a newline and b come out as 'a'$'\012''b'. Adding the
  // plain quotes around that would break it.
  if (terminal && NeedsTerminalQuoting(text))
    return TerminalQuoted(text);
  return "'" + text + "'";
}

std::string Shown(const std::string &name) {
  static const bool terminal = StdoutIsTerminal();
  return terminal ? TerminalQuoted(name) : name;
}

namespace {

// A terminal sees its lines soon; a pipe or file takes few, large writes.
constexpr size_t kTerminalBlock = 16 << 10;
constexpr size_t kFileBlock = 1 << 20;
// Null until the first Put. Until then at and end are null too, so the inline WriteStdout sees no
// room and comes to Put, which makes the block.
char *blockStart = nullptr;

bool SendToStdout(const void *data, size_t size) {
  if (stdoutClosed || stdoutFailed)
    return false;
  bool closed = false;
  if (WriteToStdout(data, size, &closed))
    return true;
  if (closed) {
    stdoutClosed = true;
  } else {
    stdoutFailed = true;
    // Read straight after the failed write, before another call can change errno.
    stdoutError = errno;
  }
  // Nothing more is gathered: every later write takes the slow way and fails.
  stdout_block::at = stdout_block::end = blockStart;
  return false;
}

}  // namespace

namespace stdout_block {

char *at = nullptr;
char *end = nullptr;

bool Put(const void *data, size_t size) {
  if (stdoutClosed || stdoutFailed)
    return false;
  if (!blockStart) {
    const size_t capacity = StdoutIsTerminal() ? kTerminalBlock : kFileBlock;
    blockStart = new char[capacity];
    at = blockStart;
    end = blockStart + capacity;
  }
  // What was gathered goes first, so that the bytes keep their order even when the new piece
  // bypasses the block.
  if (!FlushStdout())
    return false;
  // A piece as large as the whole block, say 1 MiB to a file, is sent directly without being
  // copied.
  if (size < (size_t)(end - at)) {
    std::memcpy(at, data, size);
    at += size;
    return true;
  }
  return SendToStdout(data, size);
}

}  // namespace stdout_block

bool FlushStdout() {
  const size_t size = (size_t)(stdout_block::at - blockStart);
  if (size == 0)
    return !stdoutClosed && !stdoutFailed;
  // Emptied before sending, so a block that fails is not sent a second time by the next flush.
  stdout_block::at = blockStart;
  return SendToStdout(blockStart, size);
}

int StdoutForSystem() {
  if (!FlushStdout() || StdoutIsTerminal())
    return -1;
  return 1;
}

int FinishStdout(int status) {
  FlushStdout();
  // Where WriteToStdout goes through fwrite, the runtime may still hold bytes, and a full disk may
  // show only now.
  if (!stdoutClosed && !stdoutFailed && std::fflush(stdout) != 0) {
    stdoutFailed = true;
    stdoutError = errno;
  }
  if (stdoutFailed && !stdoutClosed) {
    // The message comes once, but every call after a failure still returns kExitFailure, so a
    // second call cannot turn it back into success.
    static bool reported = false;
    if (!reported)
      ReportError("cannot write to standard output: " + ErrorText(stdoutError));
    reported = true;
    return kExitFailure;
  }
  return status;
}

namespace {

// Work that ends sooner shows no line at all.
constexpr std::chrono::milliseconds kLongAfter(1000);
constexpr std::chrono::milliseconds kEvery(200);

}  // namespace

Progress::Progress(Mode mode, unsigned long long files, unsigned long long bytes, const char *doing)
    : mode_(mode), doing_(doing), totalFiles_(files), totalBytes_(bytes), start_(std::chrono::steady_clock::now()), last_(start_) {}

// The counts grow even when no line is due, so the next one shown is complete. With WhenLong,
// calls in the first 1000 ms draw nothing; after a line at 1000 ms the next comes at 1200 ms at
// the earliest.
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
  // With nothing to do the total is 0, which counts as 100% and avoids a division by zero; 50 of
  // 200 bytes give 25.
  const unsigned percent = totalBytes_ ? (unsigned)(bytes_ * 100 / totalBytes_) : 100;
  ShowStatusLine(std::string(doing_) + ": " + std::to_string(files_) + " of " + std::to_string(totalFiles_) + " files, " +
                 HumanBytes(bytes_) + " of " + HumanBytes(totalBytes_) + " (" + std::to_string(percent) + "%), " +
                 HumanBytes(rate) + "/s");
}

// Draws once more regardless of the interval, so that the line left on screen has the final
// figures. Always gets a line even if the work ended before one was due.
void Progress::Done() {
  if (mode_ == Always || shown_) {
    Show(std::chrono::steady_clock::now());
    KeepStatusLine();
  }
}

PassProgressLine::PassProgressLine()
    : terminal_(StderrIsTerminal()), start_(std::chrono::steady_clock::now()), last_(start_) {}

void PassProgressLine::At(unsigned long long done, unsigned long long total) {
  if (!terminal_)
    return;
  const auto now = std::chrono::steady_clock::now();
  if (now - start_ < kLongAfter || (shown_ && now - last_ < kEvery))
    return;
  last_ = now;
  shown_ = true;
  const unsigned percent = total ? (unsigned)(done * 100 / total) : 100;
  ShowStatusLine("reading the compressed image: " + HumanBytes(done) + " of " + HumanBytes(total) + " (" +
                 std::to_string(percent) + "%)");
}

// Clearing shown_ makes a second call do nothing, so it cannot erase a line that another progress
// display has drawn since.
void PassProgressLine::Done() {
  if (shown_)
    EraseStatusLine();
  shown_ = false;
}
