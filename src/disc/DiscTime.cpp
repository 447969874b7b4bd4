#include "DiscTime.h"

#include "../support/TimeConvert.h"

namespace disc {

namespace {

// FILETIME ticks between 1601-01-01 and 1970-01-01.
const int64_t kUnixEpochTicks = 116444736000000000LL;
const int64_t kTicksPerSecond = 10000000;

// ECMA-167 1/7.3.1: the type in the top 4 bits, a signed 12-bit offset in
// minutes below them; -2047 says no zone was recorded.
const unsigned kTzTypeLocal = 1;
const int kTzMaxMinutes = 1440;

}  // namespace

Time FromFileTime(const NPlatform::FileTime &ft) {
  Time t;
  const uint64_t ticks = (uint64_t)ft.dwHighDateTime << 32 | ft.dwLowDateTime;
  if (ticks == 0)
    return t;
  const int64_t unixTicks = (int64_t)ticks - kUnixEpochTicks;
  int64_t seconds = unixTicks / kTicksPerSecond;
  int64_t rest = unixTicks % kTicksPerSecond;
  if (rest < 0) {
    rest += kTicksPerSecond;
    seconds--;
  }
  t.seconds = seconds;
  t.nanoseconds = (uint32_t)(rest * 100);
  t.valid = true;
  return t;
}

Time FromRecordingDate(const NArchive::NIso::CRecordingDateTime &date) {
  NPlatform::FileTime ft = {0, 0};
  if (!ConvertRecordingDate(date.Fields(), ft))
    return Time();
  return FromFileTime(ft);
}

Time FromVolumeDate(const NArchive::NIso::CDateTime &date) {
  NPlatform::FileTime ft = {0, 0};
  if (date.Month == 0 || !ConvertVolumeDate(date.Fields(), ft))
    return Time();
  Time t = FromFileTime(ft);
  if (t.valid)
    t.nanoseconds = (uint32_t)date.Hundredths % 100 * 10000000u;
  return t;
}

Time FromUdfTimestamp(const NArchive::NUdf::CTimestamp &ts) {
  Time t = FromFileTime(ConvertUdfDate(UdfDateFields{ts.Year, ts.Month, ts.Day, ts.Hour, ts.Minute, ts.Second}));
  if (!t.valid)
    return t;
  if (ts.Type() == kTzTypeLocal) {
    const int minutes = ts.ZoneMinutes();
    // The fields are local time this many minutes east of UTC.
    if (minutes != NArchive::NUdf::CTimestamp::kNoTimeZone && minutes >= -kTzMaxMinutes && minutes <= kTzMaxMinutes)
      t.seconds -= (int64_t)minutes * 60;
  }
  const unsigned micro = ts.Centiseconds % 100 * 10000u + ts.HundredsOfMicroseconds % 100 * 100u +
                         ts.Microseconds % 100;
  t.nanoseconds = micro * 1000u;
  return t;
}

}  // namespace disc
