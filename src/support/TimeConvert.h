// On-disc dates to FILETIME, through the platform's SYSTEMTIME conversion
// with the fields taken as UTC.
#pragma once

#include "../common/MyTypes.h"
#include "../platform/Platform.h"

namespace NArchive {
namespace NIso {
struct CRecordingDateTime;
struct CDateTime;
}  // namespace NIso
}  // namespace NArchive

// Both ISO conversions leave the output untouched and return false when the
// fields are not a calendar date. The fields are local time at GmtOffset
// quarter hours east of Greenwich, so the offset is taken off to give UTC.
bool ConvertRecordingDate(const NArchive::NIso::CRecordingDateTime &date, NPlatform::FileTime &out);
bool ConvertVolumeDate(const NArchive::NIso::CDateTime &date, NPlatform::FileTime &out);

// The 12 raw bytes of a UDF timestamp; no time zone is applied. All zero
// when the fields are rejected.
NPlatform::FileTime ConvertUdfTimestamp(const Byte raw[12]);
