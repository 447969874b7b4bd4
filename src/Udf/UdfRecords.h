// Byte positions of the UDF (ECMA-167) structures the reader looks at, and
// the little-endian reads over them. Offsets count from the start of the
// structure; widths are in the names' comments where they are not obvious.
#pragma once

#include "../common/MyTypes.h"

namespace NArchive {
namespace NUdf {
namespace NLayout {

// Descriptor tag, at the start of every descriptor.
const unsigned kTagId = 0;
const unsigned kTagVersion = 2;
const unsigned kTagChecksum = 4;
const unsigned kTagReserved = 5;
const unsigned kTagSerial = 6;
const unsigned kTagCrc = 8;
const unsigned kTagCrcLength = 10;
const unsigned kTagLocation = 12;
const unsigned kTagSize = 16;

const UInt16 kIdPrimaryVolume = 1;
const UInt16 kIdAnchor = 2;
const UInt16 kIdPartition = 5;
const UInt16 kIdLogicalVolume = 6;
const UInt16 kIdTerminating = 8;
const UInt16 kIdFileSet = 256;
const UInt16 kIdFileIdent = 257;
const UInt16 kIdFileEntry = 261;
const UInt16 kIdExtendedFileEntry = 266;

// extent_ad
const unsigned kExtentAdLength = 0;
const unsigned kExtentAdLocation = 4;
const unsigned kExtentAdSize = 8;
// short_ad
const unsigned kShortAdLength = 0;
const unsigned kShortAdPos = 4;
const unsigned kShortAdSize = 8;
// long_ad
const unsigned kLongAdLength = 0;
const unsigned kLongAdPos = 4;
const unsigned kLongAdPartitionRef = 8;
const unsigned kLongAdSize = 16;

// Extent length word: 30 bits of length, 2 bits of type.
const UInt32 kExtentLengthMask = 0x3FFFFFFF;
const unsigned kExtentTypeShift = 30;
const UInt32 kExtentRecorded = 0;
const UInt32 kExtentNotRecorded = 1;
const UInt32 kExtentNotAllocated = 2;
const UInt32 kExtentNextAllocation = 3;

// ICB tag (20 bytes).
const unsigned kIcbTagFileType = 11;
const unsigned kIcbTagFlags = 18;
const unsigned kIcbTagSize = 20;
const Byte kFileTypeDirectory = 4;
const Byte kFileTypeFile = 5;
// Flags AND kAdKindMask: where the allocation descriptors are.
const UInt16 kAdKindMask = 3;
const UInt16 kAdShort = 0;
const UInt16 kAdLong = 1;
const UInt16 kAdExtended = 2;
const UInt16 kAdInline = 3;

// Timestamp (12 bytes).
const unsigned kTimestampSize = 12;
const unsigned kTimestampYear = 2;
const unsigned kTimestampMonth = 4;
const unsigned kTimestampDay = 5;
const unsigned kTimestampHour = 6;
const unsigned kTimestampMinute = 7;
const unsigned kTimestampSecond = 8;

// Anchor Volume Descriptor Pointer: the main sequence's extent_ad.
const unsigned kAnchorMainSequence = 16;

// Partition Descriptor.
const unsigned kPdNumber = 22;
const unsigned kPdStart = 188;
const unsigned kPdLength = 192;

// Logical Volume Descriptor.
const unsigned kLvdIdentifier = 84;
const unsigned kLvdIdentifierSize = 128;
const unsigned kLvdBlockSize = 212;
const unsigned kLvdFileSetLocation = 248;  // long_ad
const unsigned kLvdNumMaps = 268;
const unsigned kLvdFixedEnd = 272;  // end of the fixed fields read
const unsigned kLvdMaps = 440;

// Partition map.
const unsigned kMapType = 0;
const unsigned kMapLength = 1;
const unsigned kMapPartitionNumber = 4;
const unsigned kMapMinSize = 6;
const Byte kMapTypePhysical = 1;

// File Set Descriptor.
const unsigned kFsdRecordingTime = 16;
const unsigned kFsdRootIcb = 400;  // long_ad
const unsigned kFsdMinSize = 512;

// File Entry.
const unsigned kFeIcbTag = 16;
const unsigned kFeInfoLength = 56;
const unsigned kFeBlocksRecorded = 64;
const unsigned kFeAccessTime = 72;
const unsigned kFeModificationTime = 84;
const unsigned kFeEaLength = 168;
const unsigned kFeAdLength = 172;
const unsigned kFeFixedSize = 176;

// File Identifier Descriptor.
const unsigned kFidCharacteristics = 18;
const unsigned kFidIdLength = 19;
const unsigned kFidIcb = 20;  // long_ad
const unsigned kFidImpUseLength = 36;
const unsigned kFidFixedSize = 38;
const unsigned kFidAlignment = 4;

// File characteristics.
const Byte kCharHidden = 0x01;
const Byte kCharDirectory = 0x02;
const Byte kCharDeleted = 0x04;
const Byte kCharParent = 0x08;
const Byte kCharMetadata = 0x10;

// d-string compression ids.
const Byte kCompression8 = 8;
const Byte kCompression16 = 16;

}  // namespace NLayout

inline UInt16 GetUi16(const Byte *p) { return (UInt16)(p[0] | (unsigned)p[1] << 8); }
inline UInt32 GetUi32(const Byte *p) {
  return (UInt32)p[0] | (UInt32)p[1] << 8 | (UInt32)p[2] << 16 | (UInt32)p[3] << 24;
}
inline UInt64 GetUi64(const Byte *p) { return GetUi32(p) | (UInt64)GetUi32(p + 4) << 32; }

}  // namespace NUdf
}  // namespace NArchive
