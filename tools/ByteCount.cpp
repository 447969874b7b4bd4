/*
 * Divides a byte count by 1024 until it fits a unit, then prints it: 12390 becomes 12.1 KiB.
 */
#include "ByteCount.h"

#include <cstdio>

std::string HumanBytes(unsigned long long bytes) {
  static const char *const kUnits[] = {"B", "KiB", "MiB", "GiB", "TiB"};
  double value = (double)bytes;
  unsigned unit = 0;
  // Stops at the last unit, so 2^50 bytes print as 1024.0 TiB.
  while (value >= 1024 && unit + 1 < sizeof kUnits / sizeof kUnits[0]) {
    value /= 1024;
    unit++;
  }
  char text[32];
  if (unit == 0)
    std::snprintf(text, sizeof text, "%llu B", bytes);
  else
    std::snprintf(text, sizeof text, value < 10 ? "%.2f %s" : "%.1f %s", value, kUnits[unit]);
  return text;
}
