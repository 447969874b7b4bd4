// On-disc dates to FILETIME, through the platform's SYSTEMTIME conversion
// with the fields taken as UTC.
#pragma once

#include "../common/ResultCodes.h"
#include "../platform/Platform.h"

// An ISO 9660 date as recorded: the calendar fields as local time at
// GmtOffset quarter hours east of Greenwich.
struct IsoDateFields {
  unsigned Year;
  unsigned Month, Day, Hour, Minute, Second;
  int GmtOffset;
};

// Both ISO conversions leave the output untouched and return false when the
// fields are not a calendar date; the offset is taken off to give UTC.
// A recording date counts its year from 1900; a volume date's year is in
// full, one below 1900 (an unset 0) counted from 1900.
bool ConvertRecordingDate(const IsoDateFields &date, NPlatform::FileTime &out);
bool ConvertVolumeDate(const IsoDateFields &date, NPlatform::FileTime &out);
// A recording date as ConvertRecordingDate and FileTimeToUnix give it,
// without the FILETIME between: whole seconds since 1970-01-01 UTC.
bool RecordingDateToUnix(const IsoDateFields &date, Int64 &seconds);

// A UDF timestamp's calendar fields, taken as written: no time zone is
// applied. All zero when the fields are rejected.
struct UdfDateFields {
  unsigned Year;
  unsigned Month, Day, Hour, Minute, Second;
};
NPlatform::FileTime ConvertUdfDate(const UdfDateFields &date);
// The same from the 12 recorded bytes.
NPlatform::FileTime ConvertUdfTimestamp(const Byte raw[12]);

// A FILETIME as whole seconds since 1970-01-01 UTC and the 100-nanosecond
// ticks past them (0 to 9,999,999), rounding towards the past.
void FileTimeToUnix(const NPlatform::FileTime &ft, Int64 &seconds, UInt32 &ticks);
