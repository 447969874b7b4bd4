// Disc dates as moments in UTC.
#pragma once

#include "../Iso/IsoRecords.h"
#include "../Udf/UdfPrimitives.h"
#include "../platform/Platform.h"
#include "DiscView.h"

namespace disc {

Time FromFileTime(const NPlatform::FileTime &ft);
// A directory record's date at its recorded offset from Greenwich (UTC
// where the offset is out of range).
Time FromRecordingDate(const NArchive::NIso::CRecordingDateTime &date);
// A volume descriptor's date, likewise.
Time FromVolumeDate(const NArchive::NIso::CDateTime &date);
// A UDF timestamp (ECMA-167 1/7.3) in its recorded time zone; an
// unspecified zone is taken as UTC.
Time FromUdfTimestamp(const NArchive::NUdf::CTimestamp &stamp);

}  // namespace disc
