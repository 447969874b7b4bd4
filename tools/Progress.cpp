/*
 * Counts the bytes done and redraws a status line through ShowStatusLine, at most once per kEvery
 * while data arrives. Add decides whether a redraw is due, and Done draws the final figures and
 * keeps the line.
 */
#include "Progress.h"

#include <string>

#include "ByteCount.h"
#include "Report.h"

namespace {

// Work that ends sooner shows no line at all.
constexpr std::chrono::milliseconds kLongAfter(1000);
constexpr std::chrono::milliseconds kEvery(200);

}  // namespace

Progress::Progress(Mode mode, unsigned long long total)
    : mode_(mode), total_(total), start_(std::chrono::steady_clock::now()), last_(start_) {}

void Progress::Add(unsigned long long bytes) {
  // Counted before any early return, so that the next line drawn includes pieces that showed
  // nothing.
  done_ += bytes;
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
  const unsigned long long rate = seconds > 0 ? (unsigned long long)(done_ / seconds) : 0;
  // An empty total counts as 100 percent, which also avoids dividing by zero.
  const unsigned percent = total_ ? (unsigned)(done_ * 100 / total_) : 100;
  ShowStatusLine("extracting: " + HumanBytes(done_) + " of " + HumanBytes(total_) + " (" + std::to_string(percent) +
                 "%), " + HumanBytes(rate) + "/s");
}

void Progress::Done() {
  if (mode_ == Always || shown_) {
    Show(std::chrono::steady_clock::now());
    KeepStatusLine();
  }
}
