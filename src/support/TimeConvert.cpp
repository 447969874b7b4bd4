/*
 * Turns on-disc calendar fields into FILETIME or Unix seconds. The FILETIME conversions pack their
 * fields into a SYSTEMTIME, which the platform checks and converts; ISO dates then have their zone
 * offset taken off, UDF dates do not. RecordingDateToUnix does the arithmetic itself and must
 * agree with ConvertRecordingDate followed by FileTimeToUnix. No state is kept between calls.
 */
#include "TimeConvert.h"

#include "../common/ByteOrder.h"
#include "../platform/SystemTimeCheck.h"

using NPlatform::FileTime;
using NPlatform::SystemTime;

namespace {

// 100-nanosecond intervals in 15 minutes.
const Int64 kTicksPerGmtOffsetUnit = 15LL * 60 * 10000000;

SystemTime MakeSystemTime(unsigned year, unsigned month, unsigned day, unsigned hour, unsigned minute,
                          unsigned second) {
  SystemTime st = {};
  st.wYear = (UInt16)year;
  st.wMonth = (UInt16)month;
  st.wDay = (UInt16)day;
  st.wHour = (UInt16)hour;
  st.wMinute = (UInt16)minute;
  st.wSecond = (UInt16)second;
  return st;
}

bool ToUtcFileTime(const SystemTime &st, int gmtOffset, FileTime &out) {
  FileTime ft;
  if (!NPlatform::SystemTimeToFileTime(&st, &ft))
    return false;
  // Years start at 1900 here, so taking off at most 32 hours cannot wrap.
  const UInt64 ticks = ((UInt64)ft.dwHighDateTime << 32 | ft.dwLowDateTime) -
                       (UInt64)((Int64)gmtOffset * kTicksPerGmtOffsetUnit);
  out.dwLowDateTime = (UInt32)ticks;
  out.dwHighDateTime = (UInt32)(ticks >> 32);
  return true;
}

}  // namespace

bool ConvertRecordingDate(const IsoDateFields &d, FileTime &out) {
  return ToUtcFileTime(MakeSystemTime(d.Year + 1900u, d.Month, d.Day, d.Hour, d.Minute, d.Second),
                       d.GmtOffset, out);
}

bool RecordingDateToUnix(const IsoDateFields &d, Int64 &seconds) {
  const SystemTime st = MakeSystemTime(d.Year + 1900u, d.Month, d.Day, d.Hour, d.Minute, d.Second);
  // The check SystemTimeToFileTime makes, so the same dates are refused.
  if (!NPlatform::IsValidSystemTime(st))
    return false;
  // 1970-01-01 is day 134,774 from 1601-01-01.
  const Int64 days = (Int64)NPlatform::DaysSince1601(st) - 134774;
  // The offset counts quarter hours: 02:00 on 1970-01-01 at offset 8 gives 7200 - 7200 = 0.
  seconds = days * 86400 + st.wHour * 3600 + st.wMinute * 60 + st.wSecond - (Int64)d.GmtOffset * 15 * 60;
  return true;
}

bool ConvertVolumeDate(const IsoDateFields &d, FileTime &out) {
  // 99 becomes 1999 and 0 becomes 1900, while 2005 stays.
  const unsigned year = d.Year >= 1900 ? d.Year : d.Year + 1900u;
  return ToUtcFileTime(MakeSystemTime(year, d.Month, d.Day, d.Hour, d.Minute, d.Second), d.GmtOffset, out);
}

FileTime ConvertUdfDate(const UdfDateFields &d) {
  FileTime out = {0, 0};
  const SystemTime st = MakeSystemTime(d.Year, d.Month, d.Day, d.Hour, d.Minute, d.Second);
  // The result needs no check, as a refused date leaves the zeros set above.
  NPlatform::SystemTimeToFileTime(&st, &out);
  return out;
}

FileTime ConvertUdfTimestamp(const Byte raw[12]) {
  // Bytes 0 and 1, which hold the type and time zone, are skipped, and so are the fractions of a
  // second from byte 9 on.
  return ConvertUdfDate(UdfDateFields{GetLe16(raw + 2), raw[4], raw[5], raw[6], raw[7], raw[8]});
}

void FileTimeToUnix(const NPlatform::FileTime &ft, Int64 &seconds, UInt32 &ticks) {
  // FILETIME ticks between 1601-01-01 and 1970-01-01, and per second.
  const Int64 kUnixEpochTicks = 116444736000000000LL;
  const Int64 kTicksPerSecond = 10000000;
  const Int64 unixTicks = (Int64)((UInt64)ft.dwHighDateTime << 32 | ft.dwLowDateTime) - kUnixEpochTicks;
  seconds = unixTicks / kTicksPerSecond;
  Int64 rest = unixTicks % kTicksPerSecond;
  // Division truncates towards zero, so a time before 1970 leaves a negative rest. One tick before
  // the epoch gives 0 and -1, corrected here to second -1 and tick 9,999,999.
  if (rest < 0) {
    rest += kTicksPerSecond;
    seconds--;
  }
  ticks = (UInt32)rest;
}
