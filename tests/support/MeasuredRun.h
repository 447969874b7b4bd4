// Runs a piece of work (which returns what it found wrong, or nothing) in
// a forked child, so that its peak memory is measured on its own and a
// crash or a hang cannot take the test down. Where fork is missing
// (Windows) the work runs in-process and only its time is measured.
#pragma once

#include <functional>
#include <string>

struct MeasuredRun {
  bool finished = false;  // ran to its end without a signal or a bad exit
  std::string complaint;  // what the work itself found wrong
  bool memoryMeasured = false;
  long long peakGrowthBytes = 0;  // resident set growth over the start
  // Processor time of the work (user and system), so that a loaded
  // machine does not count against it; wallSeconds catches waits.
  double seconds = 0;
  double wallSeconds = 0;
  std::string failure;
};

// Processor time this process has used, user and system, in seconds.
double ProcessorSeconds();

// True in builds with AddressSanitizer, whose allocator inflates and
// holds on to memory.
bool MeasuredUnderSanitizer();

// The address space of the child is capped at memoryCapBytes over its
// start where that does not disturb a sanitizer, so that an allocation
// past the cap fails inside the work as it would on a full machine.
MeasuredRun RunMeasured(const std::function<std::string()> &work, long long memoryCapBytes, double timeoutSeconds);
