// Disc dates to FILETIME: recording dates, volume descriptor dates and UDF
// timestamps.
#include <gtest/gtest.h>

#include "Iso/IsoRecords.h"
#include "support/TimeConvert.h"

using NArchive::NIso::CDateTime;
using NArchive::NIso::CRecordingDateTime;
using NPlatform::FileTime;

namespace {

// 2010-06-15 12:30:45 UTC in 100 ns since 1601.
const UInt64 kJune2010 = 129210786450000000ull;
// 3600 seconds of 10,000,000 ticks each.
const UInt64 kHour = 36000000000ull;

// The high half is widened before the shift, as a 32-bit value cannot be shifted by 32.
UInt64 Ticks(const FileTime &t) { return (UInt64)t.dwHighDateTime << 32 | t.dwLowDateTime; }

TEST(IsoDates, RecordingDateIsUtcLessItsOffset) {
  const struct {
    signed char offset;
    UInt64 ticks;
  } cases[] = {
      {0, kJune2010},
      {4, kJune2010 - kHour},       // recorded one hour east of Greenwich
      {-20, kJune2010 + 5 * kHour},  // five hours west
      {52, kJune2010 - 13 * kHour},
      {-48, kJune2010 + 12 * kHour},
  };
  // The offset counts quarter hours east of Greenwich and is subtracted to reach UTC: 52 is 13
  // hours, so the result lies 13 hours earlier, while -20 adds five hours.
  for (const auto &c : cases) {
    FileTime out = {1, 1};
    EXPECT_TRUE(ConvertRecordingDate(CRecordingDateTime{110, 6, 15, 12, 30, 45, c.offset}.Fields(), out));
    EXPECT_EQ(c.ticks, Ticks(out)) << "offset " << (int)c.offset;
  }
}

TEST(IsoDates, FieldsOutsideTheCalendarAreRejectedAndLeaveTheOutputAlone) {
  const CRecordingDateTime bad[] = {
      {0, 0, 0, 0, 0, 0, 0},        {110, 0, 15, 12, 30, 45, 0}, {110, 13, 15, 12, 30, 45, 0},
      {110, 6, 0, 12, 30, 45, 0},   {110, 6, 31, 12, 30, 45, 0}, {101, 2, 29, 12, 30, 45, 0},
      {110, 6, 15, 24, 30, 45, 0},  {110, 6, 15, 12, 60, 45, 0}, {110, 6, 15, 12, 30, 60, 0},
  };
  // Year 101 is 2001, which has no 29 February. Hour 24, minute 60 and second 60 are refused too,
  // so a leap second does not convert.
  for (const CRecordingDateTime &d : bad) {
    FileTime out = {7, 9};
    EXPECT_FALSE(ConvertRecordingDate(d.Fields(), out)) << (int)d.Year << "-" << (int)d.Month << "-" << (int)d.Day;
    EXPECT_EQ(7u, out.dwLowDateTime);
    EXPECT_EQ(9u, out.dwHighDateTime);
  }
  // Year 100 is 2000, a leap year by the 400-year rule, and 255 is 2155, the last year the byte
  // can hold.
  FileTime leap = {};
  EXPECT_TRUE(ConvertRecordingDate(CRecordingDateTime{100, 2, 29, 0, 0, 0, 0}.Fields(), leap));
  EXPECT_TRUE(ConvertRecordingDate(CRecordingDateTime{255, 12, 31, 23, 59, 59, 0}.Fields(), leap));
}

// The straight conversion Rock Ridge uses for its many stamps gives what
// the FILETIME path gives, and refuses what it refuses.
TEST(IsoDates, RecordingDateToUnixAgreesWithTheFileTimePath) {
  const int offsets[] = {-128, -48, 0, 1, 52, 127};
  // Mismatches are counted rather than reported singly, as the loops make 256 * 14 * 33 * 6 =
  // 709632 combinations.
  unsigned differ = 0;
  for (unsigned year = 0; year < 256; year++)
    for (unsigned month = 0; month <= 13; month++)
      for (unsigned day = 0; day <= 32; day++)
        for (int offset : offsets) {
          // Time fields derive from day and month to avoid three more loops, yet still reach
          // values just out of range: day 7 gives hour 24, day 14 gives minute 60 and month 11
          // gives second 60.
          const IsoDateFields f = {year, month, day, (day * 7) % 25, (day * 13) % 61, (month * 11) % 61, offset};
          FileTime ft = {0, 0};
          Int64 viaFileTime = 0, straight = 0;
          UInt32 ticks = 0;
          const bool valid = ConvertRecordingDate(f, ft);
          if (valid)
            FileTimeToUnix(ft, viaFileTime, ticks);
          // For a refused date both results must still be 0, so the direct conversion may not
          // write its output on failure.
          if (RecordingDateToUnix(f, straight) != valid || straight != viaFileTime || ticks != 0)
            differ++;
        }
  EXPECT_EQ(0u, differ);
  Int64 seconds = 0;
  ASSERT_TRUE(RecordingDateToUnix(CRecordingDateTime{70, 1, 1, 0, 0, 0, 0}.Fields(), seconds));
  EXPECT_EQ(0, seconds);
  // One o'clock at offset 4, one hour east, is midnight UTC on 29 February 2000.
  ASSERT_TRUE(RecordingDateToUnix(CRecordingDateTime{100, 2, 29, 1, 0, 0, 4}.Fields(), seconds));
  EXPECT_EQ(951782400, seconds);
}

TEST(IsoDates, VolumeDatesTakeYearsBelow1900AsSince1900) {
  const struct {
    CDateTime date;
    bool ok;
    UInt64 ticks;
  } cases[] = {
      {{2010, 6, 15, 12, 30, 45, 99, 0}, true, kJune2010},
      {{110, 6, 15, 12, 30, 45, 0, 0}, true, kJune2010},
      {{2010, 6, 15, 12, 30, 45, 0, 8}, true, kJune2010 - 2 * kHour},
      {{0, 0, 0, 0, 0, 0, 0, 0}, false, 0},
      {{0, 1, 1, 0, 0, 0, 0, 0}, true, 94354848000000000ull},  // 1900-01-01
      {{2010, 2, 30, 0, 0, 0, 0, 0}, false, 0},
  };
  // Year 110 becomes 2010 and year 0 becomes 1900, so an all-zero date fails on its month and day,
  // not on its year. The 99 hundredths in the first row are dropped, and offset 8 takes off two
  // hours.
  for (const auto &c : cases) {
    FileTime out = {0, 0};
    EXPECT_EQ(c.ok, ConvertVolumeDate(c.date.Fields(), out)) << c.date.Year;
    if (c.ok) {
      EXPECT_EQ(c.ticks, Ticks(out)) << c.date.Year;
    }
  }
}

TEST(IsoDates, UdfTimestampsIgnoreZoneAndFractions) {
  // Type and zone bytes say UTC-5, centiseconds 99: neither counts.
  const Byte june[12] = {0x1C, 0x1F, 0xDA, 0x07, 6, 15, 12, 30, 45, 99, 50, 50};
  // The year is little-endian: 0xDA 0x07 is 0x07DA, or 2010.
  EXPECT_EQ(kJune2010, Ticks(ConvertUdfTimestamp(june)));
  const Byte badMonth[12] = {0, 0, 0xDA, 0x07, 13, 15, 12, 30, 45, 0, 0, 0};
  // There is no success flag here; a date that cannot be converted comes back as zero.
  EXPECT_EQ(0u, Ticks(ConvertUdfTimestamp(badMonth)));
  // 0xFFFF is -1 as a signed 16-bit year.
  const Byte negativeYear[12] = {0, 0, 0xFF, 0xFF, 6, 15, 12, 30, 45, 0, 0, 0};
  EXPECT_EQ(0u, Ticks(ConvertUdfTimestamp(negativeYear)));
  const Byte zero[12] = {};
  EXPECT_EQ(0u, Ticks(ConvertUdfTimestamp(zero)));
}

}  // namespace
