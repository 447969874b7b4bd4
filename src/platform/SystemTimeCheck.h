// The calendar check SystemTimeToFileTime makes on Windows. Wine is laxer
// (it takes 29 February of any year), so the Windows layer applies it too.
#pragma once

#include <cstdint>

#include "Platform.h"

namespace NPlatform {

inline bool IsLeapYear(unsigned y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

inline unsigned DaysInMonth(unsigned year, unsigned month) {
  static const unsigned char kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return kDays[month - 1] + (month == 2 && IsLeapYear(year) ? 1 : 0);
}

inline bool IsValidSystemTime(const SystemTime &st) {
  return st.wYear >= 1601 && st.wYear <= 30827 && st.wMonth >= 1 && st.wMonth <= 12 && st.wDay >= 1 &&
         st.wDay <= DaysInMonth(st.wYear, st.wMonth) && st.wHour <= 23 && st.wMinute <= 59 && st.wSecond <= 59 &&
         st.wMilliseconds <= 999;
}

// Days from 1601-01-01, the start of a 400-year cycle, to a date
// IsValidSystemTime takes.
inline uint64_t DaysSince1601(const SystemTime &st) {
  const uint64_t py = st.wYear - 1601u;
  uint64_t days = py * 365 + py / 4 - py / 100 + py / 400;
  for (unsigned k = 1; k < st.wMonth; k++)
    days += DaysInMonth(st.wYear, k);
  return days + st.wDay - 1;
}

}  // namespace NPlatform
