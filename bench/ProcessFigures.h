// Time and memory figures the walkers print, read the same way by each.
#pragma once

#include <chrono>
#include <cstdio>
#include <cstring>

namespace bench {

using Clock = std::chrono::steady_clock;

inline double SecondsSince(Clock::time_point start) {
  return std::chrono::duration<double>(Clock::now() - start).count();
}

// From /proc rather than getrusage: ru_maxrss keeps the parent's figure
// across fork and exec, which would hide a small image's own footprint.
inline long StatusKibibytes(const char *field) {
  std::FILE *status = std::fopen("/proc/self/status", "r");
  if (!status)
    return -1;
  char line[256];
  long value = -1;
  const size_t length = std::strlen(field);
  while (value < 0 && std::fgets(line, sizeof line, status))
    if (!std::strncmp(line, field, length))
      std::sscanf(line + length, "%ld", &value);
  std::fclose(status);
  return value;
}

}  // namespace bench
