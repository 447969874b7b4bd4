#include "DiscTime.h"

#include "../support/TimeConvert.h"

namespace disc {

namespace {

// ECMA-167 1/7.3.1: the type in the top 4 bits, a signed 12-bit offset in
// minutes below them; -2047 says no zone was recorded.
const unsigned kTzTypeLocal = 1;
const int kTzMaxMinutes = 1440;

}  // namespace

Time FromFileTime(const NPlatform::FileTime &ft) {
  Time t;
  if (ft.dwHighDateTime == 0 && ft.dwLowDateTime == 0)
    return t;
  Int64 seconds = 0;
  UInt32 ticks = 0;
  FileTimeToUnix(ft, seconds, ticks);
  t.seconds = seconds;
  t.nanoseconds = ticks * 100;
  t.valid = true;
  return t;
}

Time FromRecordingDate(const NArchive::NIso::CRecordingDateTime &date) {
  NPlatform::FileTime ft = {0, 0};
  if (!ConvertRecordingDate(NArchive::NIso::WithZoneInRange(date.Fields()), ft))
    return Time();
  return FromFileTime(ft);
}

Time FromVolumeDate(const NArchive::NIso::CDateTime &date) {
  NPlatform::FileTime ft = {0, 0};
  if (date.Month == 0 || !ConvertVolumeDate(NArchive::NIso::WithZoneInRange(date.Fields()), ft))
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
