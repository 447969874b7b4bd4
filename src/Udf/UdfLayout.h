// Byte positions of the UDF structures the reader decodes, from the start
// of each structure, as ECMA-167 (3rd edition) and OSTA UDF 2.60 lay them
// out. Multi-byte fields are little-endian (src/common/ByteOrder.h).
#pragma once

#include "../common/ResultCodes.h"

namespace NArchive {
namespace NUdf {
namespace NLayout {

// ECMA-167 3/7.2 Descriptor Tag
const unsigned kTagId = 0;
const unsigned kTagVersion = 2;
const unsigned kTagChecksum = 4;
const unsigned kTagReserved = 5;
const unsigned kTagCrc = 8;
const unsigned kTagCrcLength = 10;
const unsigned kTagLocation = 12;
const unsigned kTagSize = 16;

// ECMA-167 3/7.2.1, 4/7.2.1 Tag Identifier
const UInt16 kIdSparingTable = 0;  // OSTA UDF 2.2.12
const UInt16 kIdPrimaryVolume = 1;
const UInt16 kIdAnchor = 2;
const UInt16 kIdPartition = 5;
const UInt16 kIdLogicalVolume = 6;
const UInt16 kIdTerminating = 8;
const UInt16 kIdFileSet = 256;
const UInt16 kIdFileIdent = 257;
const UInt16 kIdAllocationExtent = 258;
const UInt16 kIdFileEntry = 261;
const UInt16 kIdExtendedFileEntry = 266;

// ECMA-167 1/7.4 Entity Identifier (regid)
const unsigned kRegIdIdentifier = 1;
const unsigned kRegIdIdentifierSize = 23;
const unsigned kRegIdSuffix = 24;

// ECMA-167 3/7.1 extent_ad
const unsigned kExtentAdLocation = 4;

// ECMA-167 4/14.14.1 short_ad
const unsigned kShortAdLength = 0;
const unsigned kShortAdPos = 4;
const unsigned kShortAdSize = 8;

// ECMA-167 4/14.14.2 long_ad
const unsigned kLongAdLength = 0;
const unsigned kLongAdPos = 4;
const unsigned kLongAdPartitionRef = 8;
const unsigned kLongAdSize = 16;

// ECMA-167 4/14.14.1.1 Extent Length: 30 bits of length, 2 bits of type.
const UInt32 kExtentLengthMask = 0x3FFFFFFF;
const unsigned kExtentTypeShift = 30;
const UInt32 kExtentRecorded = 0;
const UInt32 kExtentNextAllocation = 3;

// ECMA-167 4/14.6 ICB Tag
const unsigned kIcbTagFileType = 11;
const unsigned kIcbTagFlags = 18;
// ECMA-167 4/14.6.6 File Type, and OSTA UDF 2.3.5.2's own
const Byte kFileTypeUnspecified = 0;
const Byte kFileTypeDirectory = 4;
const Byte kFileTypeFile = 5;
const Byte kFileTypeBlockDevice = 6;
const Byte kFileTypeCharDevice = 7;
const Byte kFileTypeFifo = 9;
const Byte kFileTypeSocket = 10;
const Byte kFileTypeSymlink = 12;
const Byte kFileTypeVat = 248;
const Byte kFileTypeRealTime = 249;
// ECMA-167 4/14.6.8 Flags AND kAdKindMask: where the allocation
// descriptors are.
const UInt16 kAdKindMask = 3;
const UInt16 kAdLong = 1;
const UInt16 kAdExtended = 2;
const UInt16 kAdInline = 3;

// ECMA-167 1/7.3 Timestamp
const unsigned kTimestampTypeAndZone = 0;
const unsigned kTimestampYear = 2;
const unsigned kTimestampMonth = 4;
const unsigned kTimestampDay = 5;
const unsigned kTimestampHour = 6;
const unsigned kTimestampMinute = 7;
const unsigned kTimestampSecond = 8;
const unsigned kTimestampCentiseconds = 9;
const unsigned kTimestampHundredsOfMicroseconds = 10;
const unsigned kTimestampMicroseconds = 11;
const unsigned kTimestampSize = 12;

// ECMA-167 3/10.2 Anchor Volume Descriptor Pointer: the main and the
// reserve sequence's extent_ad.
const unsigned kAnchorMainSequence = 16;
const unsigned kAnchorReserveSequence = 24;

// ECMA-167 3/10.1 Primary Volume Descriptor
const unsigned kPvdVolumeId = 24;
const unsigned kPvdVolumeIdSize = 32;
const unsigned kPvdVolumeSetId = 72;
const unsigned kPvdVolumeSetIdSize = 128;
const unsigned kPvdApplicationId = 344;  // regid
const unsigned kPvdRecordingTime = 376;

// ECMA-167 3/10.5 Partition Descriptor
const unsigned kPdNumber = 22;
const unsigned kPdStart = 188;
const unsigned kPdLength = 192;

// ECMA-167 3/10.6 Logical Volume Descriptor
const unsigned kLvdIdentifier = 84;
const unsigned kLvdIdentifierSize = 128;
const unsigned kLvdBlockSize = 212;
const unsigned kLvdDomainId = 216;  // regid; its suffix holds the UDF revision
const unsigned kLvdFileSetLocation = 248;  // long_ad
const unsigned kLvdNumMaps = 268;
const unsigned kLvdFixedEnd = 272;  // end of the fixed fields read
const unsigned kLvdMaps = 440;

// ECMA-167 3/10.7 Partition Map: its type and length, then type 1's own
// fields (3/10.7.2).
const unsigned kMapType = 0;
const unsigned kMapLength = 1;
const unsigned kMapPartitionNumber = 4;
const unsigned kMapMinSize = 6;
const Byte kMapTypePhysical = 1;
const Byte kMapTypeOther = 2;

// OSTA UDF 2.2.8 to 2.2.10 type 2 maps: a regid naming the kind, the
// partition number, then each kind's own fields.
const unsigned kMap2Identifier = 4;  // regid
const unsigned kMap2PartitionNumber = 38;
const unsigned kMap2Size = 64;
// 2.2.9 Sparable Partition Map
const unsigned kSpmPacketLength = 40;
const unsigned kSpmNumTables = 42;
const unsigned kSpmTableSize = 44;
const unsigned kSpmTableLocations = 48;
const unsigned kSpmMaxTables = 4;
// 2.2.10 Metadata Partition Map
const unsigned kMpmFileLocation = 40;
const unsigned kMpmMirrorLocation = 44;

// OSTA UDF 2.2.12 Sparing Table
const unsigned kStIdentifier = 16;  // regid
const unsigned kStMapLength = 48;
const unsigned kStMap = 56;
const unsigned kStEntrySize = 8;
const unsigned kStEntryOriginal = 0;
const unsigned kStEntryMapped = 4;
const UInt32 kStOriginalFirstUnused = 0xFFFFFFF0;  // free and defective entries

// OSTA UDF 2.2.11 Virtual Allocation Table (2.00 on), and the 1.50 table
// whose 36-byte trailer follows the entries.
const unsigned kVatHeaderLength = 0;
const unsigned kVatMinHeader = 152;
const unsigned kVat150Trailer = 36;
const unsigned kVat150TrailerId = 0;  // regid
const unsigned kVatEntrySize = 4;
const UInt32 kVatUnused = 0xFFFFFFFF;

// ECMA-167 4/14.1 File Set Descriptor
const unsigned kFsdRecordingTime = 16;
const unsigned kFsdRootIcb = 400;  // long_ad
const unsigned kFsdMinSize = 512;

// ECMA-167 4/14.9 File Entry
const unsigned kFeIcbTag = 16;
const unsigned kFeUid = 36;
const unsigned kFeGid = 40;
const unsigned kFePermissions = 44;
const unsigned kFeLinkCount = 48;
const unsigned kFeInfoLength = 56;
const unsigned kFeBlocksRecorded = 64;
const unsigned kFeAccessTime = 72;
const unsigned kFeModificationTime = 84;
const unsigned kFeAttributeTime = 96;
const unsigned kFeEaLength = 168;
const unsigned kFeAdLength = 172;
const unsigned kFeFixedSize = 176;

// ECMA-167 4/14.17 Extended File Entry: the File Entry's fields up to the
// information length, then its own positions.
const unsigned kEfeBlocksRecorded = 72;
const unsigned kEfeAccessTime = 80;
const unsigned kEfeModificationTime = 92;
const unsigned kEfeCreationTime = 104;
const unsigned kEfeAttributeTime = 116;
const unsigned kEfeEaLength = 208;
const unsigned kEfeAdLength = 212;
const unsigned kEfeFixedSize = 216;

// ECMA-167 4/14.10.1 Extended Attribute Header Descriptor, 4/14.10.2 the
// attributes' common fields, 4/14.10.7 Device Specification
const UInt16 kIdExtendedAttributeHeader = 262;
const unsigned kEahImplementationLocation = 16;
const unsigned kEahSize = 24;
const unsigned kEaType = 0;
const unsigned kEaLength = 8;
const unsigned kEaFixedSize = 12;
const UInt32 kEaTypeDevice = 12;
const unsigned kEaDeviceMajor = 16;
const unsigned kEaDeviceMinor = 20;
const unsigned kEaDeviceSize = 24;

// ECMA-167 4/14.5 Allocation Extent Descriptor
const unsigned kAedAdLength = 20;
const unsigned kAedFixedSize = 24;

// ECMA-167 4/14.4 File Identifier Descriptor
const unsigned kFidCharacteristics = 18;
const unsigned kFidIdLength = 19;
const unsigned kFidIcb = 20;  // long_ad
const unsigned kFidImpUseLength = 36;
const unsigned kFidFixedSize = 38;
const unsigned kFidAlignment = 4;
// ECMA-167 4/14.4.3 File Characteristics
const Byte kCharHidden = 0x01;
const Byte kCharDeleted = 0x04;
const Byte kCharParent = 0x08;

// ECMA-167 4/14.16.1 Path Component, the records of a symbolic link's data
const unsigned kPcType = 0;
const unsigned kPcIdLength = 1;
const unsigned kPcIdentifier = 4;
const Byte kPcRootOfImplementation = 1;
const Byte kPcRoot = 2;
const Byte kPcParent = 3;
const Byte kPcCurrent = 4;
const Byte kPcName = 5;

// ECMA-167 1/7.2.12 d-characters: compression ids (OSTA CS0).
const Byte kCompression8 = 8;
const Byte kCompression16 = 16;

}  // namespace NLayout
}  // namespace NUdf
}  // namespace NArchive
