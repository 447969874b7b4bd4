// The progress line of a long extraction: bytes done and total, and rate.
#pragma once

#include <chrono>

class Progress {
 public:
  enum Mode { Never, WhenLong, Always };

  Progress(Mode mode, unsigned long long total);
  // Called by the walking thread after each piece of data.
  void Add(unsigned long long bytes);
  // Leaves the last line on screen, if one was shown.
  void Done();

 private:
  void Show(std::chrono::steady_clock::time_point now);

  Mode mode_;
  unsigned long long total_;
  unsigned long long done_ = 0;
  bool shown_ = false;
  std::chrono::steady_clock::time_point start_;
  std::chrono::steady_clock::time_point last_;
};
