/*
 * Copies little-endian on-disc fields into the records that descriptors embed; no Parse checks a
 * length, so the caller must first know that the whole record lies in its buffer.
 */
#include "UdfPrimitives.h"

namespace NArchive {
namespace NUdf {

using namespace NLayout;

void CShortAd::Parse(const Byte *p) {
  // Length and type stay packed in one word; ExtentLength and ExtentType split it.
  LengthAndType = GetLe32(p + kShortAdLength);
  BlockPos = GetLe32(p + kShortAdPos);
}

void CLongAd::Parse(const Byte *p) {
  LengthAndType = GetLe32(p + kLongAdLength);
  BlockPos = GetLe32(p + kLongAdPos);
  PartitionRef = GetLe16(p + kLongAdPartitionRef);
}

void CIcbTag::Parse(const Byte *p) {
  FileType = p[kIcbTagFileType];
  Flags = GetLe16(p + kIcbTagFlags);
}

void CTimestamp::Parse(const Byte *p) {
  TypeAndZone = GetLe16(p + kTimestampTypeAndZone);
  Year = GetLe16(p + kTimestampYear);
  Month = p[kTimestampMonth];
  Day = p[kTimestampDay];
  Hour = p[kTimestampHour];
  Minute = p[kTimestampMinute];
  Second = p[kTimestampSecond];
  Centiseconds = p[kTimestampCentiseconds];
  HundredsOfMicroseconds = p[kTimestampHundredsOfMicroseconds];
  Microseconds = p[kTimestampMicroseconds];
}

int CTimestamp::ZoneMinutes() const {
  const int zone = TypeAndZone & 0xFFF;
  // Sign-extends the 12 bits: 0xFC4 is 4036, less 4096 gives -60, and 0x801 gives -2047, which is
  // kNoTimeZone, so callers must test for that before using the result as an offset.
  return zone >= 0x800 ? zone - 0x1000 : zone;
}

}  // namespace NUdf
}  // namespace NArchive
