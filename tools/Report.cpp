/*
 * Writes messages and a status line to standard error under one lock. statusWidth remembers how
 * much of the status line is on screen, so that a message can blank it first and a shorter line
 * can cover it.
 */
#include "Report.h"

#include <cstdio>
#include <mutex>

namespace {

std::mutex &StderrLock() {
  static std::mutex lock;
  return lock;
}

size_t statusWidth = 0;  // guarded by StderrLock

// The caller must hold StderrLock, which cannot be locked twice by one thread.
void EraseStatusLocked() {
  if (statusWidth == 0)
    return;
  std::fprintf(stderr, "\r%*s\r", (int)statusWidth, "");
  statusWidth = 0;
}

void Emit(const char *prefix, const std::string &message) {
  std::lock_guard<std::mutex> hold(StderrLock());
  EraseStatusLocked();
  std::fprintf(stderr, "dvd-image: %s%s\n", prefix, message.c_str());
  std::fflush(stderr);
}

}  // namespace

void ReportError(const std::string &message) { Emit("", message); }

void ReportNote(const std::string &message) { Emit("note: ", message); }

void ShowStatusLine(const std::string &line) {
  std::lock_guard<std::mutex> hold(StderrLock());
  // Pad over the rest of a longer previous line.
  const size_t pad = statusWidth > line.size() ? statusWidth - line.size() : 0;
  std::fprintf(stderr, "\r%s%*s", line.c_str(), (int)pad, "");
  // Printing again puts the cursor back after the text: a 15-byte line over a 20-byte one leaves
  // it 5 spaces too far.
  if (pad)
    std::fprintf(stderr, "\r%s", line.c_str());
  statusWidth = line.size();
  std::fflush(stderr);
}

void KeepStatusLine() {
  std::lock_guard<std::mutex> hold(StderrLock());
  if (statusWidth == 0)
    return;
  std::fputc('\n', stderr);
  std::fflush(stderr);
  statusWidth = 0;
}

std::string Quoted(const std::string &text) { return "'" + text + "'"; }
