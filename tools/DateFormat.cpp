/*
 * Converts FILETIME dates to Unix time and to text. Both text forms go through Format, which
 * splits the seconds from ToUnixTime into days and time of day and lets CivilFromDays work out the
 * calendar date. An all-zero date means none and is caught by HasDate before that, as it would
 * otherwise print as 1601-01-01.
 */
#include "DateFormat.h"

#include <cstdio>

namespace {

constexpr int64_t kTicksPerSecond = 10000000;
constexpr int64_t kSecondsFrom1601To1970 = 11644473600LL;

uint64_t Ticks(const FILETIME &date) {
  return ((uint64_t)date.dwHighDateTime << 32) | date.dwLowDateTime;
}

// Days since 1970-01-01 to a proleptic Gregorian date.
void CivilFromDays(int64_t days, int64_t &year, unsigned &month, unsigned &day) {
  // Shifts to years that start on 1 March, so the leap day comes last and month lengths follow one
  // formula.
  days += 719468;
  const int64_t era = (days >= 0 ? days : days - 146096) / 146097;
  const unsigned dayOfEra = (unsigned)(days - era * 146097);
  const unsigned yearOfEra = (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
  const unsigned dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
  const unsigned monthIndex = (5 * dayOfYear + 2) / 153;
  day = dayOfYear - (153 * monthIndex + 2) / 5 + 1;
  month = monthIndex < 10 ? monthIndex + 3 : monthIndex - 9;
  year = (int64_t)yearOfEra + era * 400 + (month <= 2);
}

std::string Format(const FILETIME &date, const char *pattern) {
  int64_t seconds;
  long nanoseconds;
  ToUnixTime(date, seconds, nanoseconds);
  int64_t days = seconds / 86400;
  int64_t rest = seconds % 86400;
  // Division rounds towards zero, so times before 1970 need a floor: -1 second gives day 0, rest
  // -1, which becomes day -1, rest 86399, or 1969-12-31 23:59:59.
  if (rest < 0) {
    rest += 86400;
    days--;
  }
  int64_t year;
  unsigned month, day;
  CivilFromDays(days, year, month, day);
  char text[64];
  std::snprintf(text, sizeof text, pattern, (long long)year, month, day, (unsigned)(rest / 3600),
                (unsigned)(rest / 60 % 60), (unsigned)(rest % 60));
  return text;
}

}  // namespace

bool HasDate(const FILETIME &date) { return date.dwLowDateTime != 0 || date.dwHighDateTime != 0; }

void ToUnixTime(const FILETIME &date, int64_t &seconds, long &nanoseconds) {
  const uint64_t ticks = Ticks(date);
  seconds = (int64_t)(ticks / kTicksPerSecond) - kSecondsFrom1601To1970;
  nanoseconds = (long)(ticks % kTicksPerSecond) * 100;
}

std::string FormatDate(const FILETIME &date) {
  return HasDate(date) ? Format(date, "%04lld-%02u-%02u %02u:%02u:%02u") : "-";
}

std::string FormatIsoDate(const FILETIME &date) {
  return HasDate(date) ? Format(date, "%04lld-%02u-%02uT%02u:%02u:%02uZ") : "";
}
