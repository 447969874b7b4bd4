// The small records that descriptors embed: extent_ad, short_ad, long_ad,
// the two fields of the ICB tag that are read, and the raw timestamp.
#pragma once

#include "../common/MyTypes.h"
#include "UdfRecords.h"

namespace NArchive {
namespace NUdf {

inline UInt32 ExtentLength(UInt32 lengthAndType) { return lengthAndType & NLayout::kExtentLengthMask; }
inline UInt32 ExtentType(UInt32 lengthAndType) { return lengthAndType >> NLayout::kExtentTypeShift; }

struct CExtentAd {
  UInt32 Length;
  UInt32 Location;  // a sector of the image
  void Parse(const Byte *p);
};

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

// Kept as recorded; only the adapter's date conversion looks inside.
struct CTimestamp {
  Byte Data[NLayout::kTimestampSize];
  void Parse(const Byte *p);
};

}  // namespace NUdf
}  // namespace NArchive
