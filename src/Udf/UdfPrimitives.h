// The small records that descriptors embed: extent_ad, short_ad, long_ad,
// the two fields of the ICB tag that are read, and the timestamp.
#pragma once

#include "../common/ByteOrder.h"
#include "../common/ResultCodes.h"
#include "UdfLayout.h"

namespace NArchive {
namespace NUdf {

inline UInt32 ExtentLength(UInt32 lengthAndType) { return lengthAndType & NLayout::kExtentLengthMask; }
inline UInt32 ExtentType(UInt32 lengthAndType) { return lengthAndType >> NLayout::kExtentTypeShift; }

struct CShortAd {
  UInt32 LengthAndType;
  UInt32 BlockPos;  // relative to the partition of the ICB that holds it
  void Parse(const Byte *p);
};

struct CLongAd {
  UInt32 LengthAndType;
  UInt32 BlockPos;
  UInt16 PartitionRef;  // index into the logical volume's partition maps
  void Parse(const Byte *p);
  UInt32 GetLength() const { return ExtentLength(LengthAndType); }
};

struct CIcbTag {
  Byte FileType;
  UInt16 Flags;
  void Parse(const Byte *p);
  bool IsDir() const { return FileType == NLayout::kFileTypeDirectory; }
  UInt16 AdKind() const { return Flags & NLayout::kAdKindMask; }
};

// ECMA-167 1/7.3: the calendar fields with their type and time zone word.
struct CTimestamp {
  UInt16 TypeAndZone;
  UInt16 Year;
  Byte Month, Day, Hour, Minute, Second;
  Byte Centiseconds, HundredsOfMicroseconds, Microseconds;
  void Parse(const Byte *p);
  // Bits 12 to 15: 0 UTC, 1 local time, 2 as agreed.
  unsigned Type() const { return TypeAndZone >> 12; }
  // Minutes east of UTC, or kNoTimeZone; a signed 12-bit field.
  int ZoneMinutes() const;
  static constexpr int kNoTimeZone = -2047;
};

}  // namespace NUdf
}  // namespace NArchive
