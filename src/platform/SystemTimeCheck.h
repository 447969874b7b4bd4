// The calendar check SystemTimeToFileTime makes on Windows. Wine is laxer
// (it takes 29 February of any year), so the Windows layer applies it too.
#pragma once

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

}  // namespace NPlatform
