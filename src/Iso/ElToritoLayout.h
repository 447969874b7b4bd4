// Byte positions of the El Torito boot catalog (El Torito 1.0), and of the
// two structures a boot image may begin with that tell its true size: a
// FAT boot sector and an MBR partition table. Offsets count from the start
// of each entry or sector.
#pragma once

#include "../common/ResultCodes.h"

namespace NArchive {
namespace NIso {
namespace NElTorito {

// Every catalog entry is 32 bytes long.
const unsigned kEntrySize = 32;

// El Torito 2.1: validation entry, the catalog's first. Its 16 words sum
// to 0.
const unsigned kValHeaderId = 0;
const unsigned kValPlatformId = 1;
const unsigned kValReserved = 2;
const unsigned kValIdString = 4;
const unsigned kValIdStringSize = 24;
const unsigned kValChecksum = 28;
const unsigned kValKey55 = 30;
const unsigned kValKeyAA = 31;
const Byte kValHeaderIdValue = 1;
const Byte kKeyByte55 = 0x55;
const Byte kKeyByteAA = 0xAA;

// El Torito 2.2 (initial/default entry) and 2.4 (section entry): the same
// fields, section entries adding selection criteria.
const unsigned kEntBootIndicator = 0;
const unsigned kEntMediaType = 1;
const unsigned kEntLoadSegment = 2;
const unsigned kEntSystemType = 4;
const unsigned kEntUnused = 5;
const unsigned kEntSectorCount = 6;
const unsigned kEntLoadRba = 8;
const unsigned kEntSelectionCriteria = 12;
const Byte kBootable = 0x88;
const Byte kNotBootable = 0x00;
const Byte kMediaEmulationMask = 0x0F;
const Byte kMediaExtensionFollows = 0x20;  // section entries only
const Byte kEmulationNone = 0;
const Byte kEmulation12Floppy = 1;
const Byte kEmulation144Floppy = 2;
const Byte kEmulation288Floppy = 3;
const Byte kEmulationHardDisk = 4;
const UInt32 kFloppy12Size = 1228800;
const UInt32 kFloppy144Size = 1474560;
const UInt32 kFloppy288Size = 2949120;
const UInt32 kVirtualSectorSize = 512;

// El Torito 2.3: section header entry.
const unsigned kSecHeaderIndicator = 0;
const unsigned kSecPlatformId = 1;
const unsigned kSecEntryCount = 2;
const unsigned kSecIdString = 4;
const Byte kSectionHeaderMore = 0x90;
const Byte kSectionHeaderLast = 0x91;

// El Torito 2.5: section entry extension, after an entry flagged
// kMediaExtensionFollows; its own flag says another follows.
const unsigned kExtIndicator = 0;
const unsigned kExtFlags = 1;
const Byte kExtensionIndicator = 0x44;

// Microsoft FAT specification, boot sector and BPB (FAT12/16/32 alike up
// to offset 36).
const unsigned kFatJump = 0;
const unsigned kFatBytesPerSector = 11;
const unsigned kFatSectorsPerCluster = 13;
const unsigned kFatReservedSectors = 14;
const unsigned kFatNumberOfFats = 16;
const unsigned kFatTotalSectors16 = 19;
const unsigned kFatMedia = 21;
const unsigned kFatTotalSectors32 = 32;
const unsigned kBootSignature = 510;  // 0x55 0xAA, for FAT and MBR alike
const unsigned kBootSectorSize = 512;
const Byte kFatJumpShort = 0xEB;
const Byte kFatJumpNear = 0xE9;
const Byte kFatMinMedia = 0xF0;

// IBM PC master boot record: four partition entries of 16 bytes.
const unsigned kMbrPartitionTable = 446;
const unsigned kMbrEntrySize = 16;
const unsigned kMbrEntries = 4;
const unsigned kMbrType = 4;
const unsigned kMbrStartLba = 8;
const unsigned kMbrSectors = 12;

// A catalog longer than this many blocks is taken as damaged; mastering
// tools write one block, and 16 hold over 500 boot images.
const unsigned kMaxCatalogBlocks = 16;

}  // namespace NElTorito
}  // namespace NIso
}  // namespace NArchive
