// Everything the tool writes: standard output for results, standard error
// for one line per message and for the progress line, which a message
// clears first. Names from the image are quoted where a terminal shows them.
// Safe to call from the writer threads.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstring>
#include <string>
#include <string_view>

#include "ExitCodes.h"

void ReportError(const std::string &message);
void ReportNote(const std::string &message);

// A name or path for a message, in quotes; escapes shown harmless when
// standard error is a terminal.
std::string Quoted(const std::string &text);

// A name for a listing line: as it is, or quoted when standard output is a
// terminal and the name holds characters that would act on it.
std::string Shown(const std::string &name);

// Results to standard output, gathered into large blocks (one thread
// writes them). A block never ends inside one call's bytes unless they
// alone overfill it, so a console never gets half a character. A reader
// that went away (head, a closed pipe) ends the output quietly;
// FinishStdout then still returns status.
namespace stdout_block {
extern char *at, *end;  // the free part of the block; empty once output failed
bool Put(const void *data, size_t size);
}  // namespace stdout_block
inline bool WriteStdout(const void *data, size_t size) {
  if (size < (size_t)(stdout_block::end - stdout_block::at)) {
    std::memcpy(stdout_block::at, data, size);
    stdout_block::at += size;
    return true;
  }
  return stdout_block::Put(data, size);
}
inline bool WriteStdout(std::string_view text) { return WriteStdout(text.data(), text.size()); }
inline bool WriteStdout(char c) { return WriteStdout(&c, 1); }
// Sends what is gathered; false when standard output failed or went away.
bool FlushStdout();
// For bytes the system writes to standard output itself: sends what is
// gathered first, then gives the descriptor; -1 when output failed or went
// away, or goes to a terminal (which the tool writes to itself).
int StdoutForSystem();
// Sends the rest and says once if standard output failed: status, or
// kExitFailure then. Every command ends with it; main calls it again.
int FinishStdout(int status);

// The progress line of the first pass over a compressed image: bytes of
// the compressed file read so far, shown on a terminal once the pass takes
// a while, and erased when it ends.
class PassProgressLine {
 public:
  PassProgressLine();
  void At(unsigned long long done, unsigned long long total);
  void Done();

 private:
  bool terminal_;
  bool shown_ = false;
  std::chrono::steady_clock::time_point start_, last_;
};

// The progress line of a long extraction or sum: files and bytes done of the
// totals, and the rate.
class Progress {
 public:
  enum Mode { Never, WhenLong, Always };

  // doing starts the line: "extracting", "summing".
  Progress(Mode mode, unsigned long long files, unsigned long long bytes, const char *doing = "extracting");
  // Called by the walking thread after each piece of data and each file.
  void Add(unsigned long long bytes, unsigned long long files = 0);
  // Leaves the last line on screen, if one was shown.
  void Done();

 private:
  void Show(std::chrono::steady_clock::time_point now);

  Mode mode_;
  const char *doing_;
  unsigned long long totalFiles_, totalBytes_;
  unsigned long long files_ = 0, bytes_ = 0;
  bool shown_ = false;
  std::chrono::steady_clock::time_point start_;
  std::chrono::steady_clock::time_point last_;
};
