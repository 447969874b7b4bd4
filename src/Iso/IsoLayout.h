// Byte positions of the ISO 9660 and El Torito structures on the disc.
// The reader consumes fields in this order; widths are the differences.
#pragma once

#include "../common/MyTypes.h"

namespace NArchive {
namespace NIso {
namespace NLayout {

const UInt32 kBlockSize = 2048;
const UInt32 kDescriptorSetOffset = 16 * kBlockSize;

// Header of every descriptor of the volume descriptor set.
const unsigned kVdType = 0;
const unsigned kVdStandardId = 1;
const unsigned kVdVersion = 6;
const unsigned kVdHeaderSize = 7;
const char kStandardId[] = "CD001";
const unsigned kStandardIdSize = 5;
const Byte kVdMaxVersion = 2;

const Byte kVdTypeBootRecord = 0;
const Byte kVdTypePrimary = 1;
const Byte kVdTypeSupplementary = 2;
const Byte kVdTypePartition = 3;
const Byte kVdTypeTerminator = 255;

// Primary and supplementary volume descriptors.
const unsigned kVdVolumeFlags = 7;
const unsigned kVdSystemId = 8;
const unsigned kVdVolumeId = 40;
const unsigned kVdZero72 = 72;
const unsigned kVdVolumeSpaceSize = 80;
const unsigned kVdEscapeSequences = 88;
const unsigned kVdVolumeSetSize = 120;
const unsigned kVdVolumeSequenceNumber = 124;
const unsigned kVdLogicalBlockSize = 128;
const unsigned kVdPathTableSize = 132;
const unsigned kVdLPathTableLocation = 140;
const unsigned kVdLOptionalPathTableLocation = 144;
const unsigned kVdMPathTableLocation = 148;
const unsigned kVdMOptionalPathTableLocation = 152;
const unsigned kVdRootDirRecord = 156;
const unsigned kVdVolumeSetId = 190;
const unsigned kVdPublisherId = 318;
const unsigned kVdDataPreparerId = 446;
const unsigned kVdApplicationId = 574;
const unsigned kVdCopyrightFileId = 702;
const unsigned kVdAbstractFileId = 739;
const unsigned kVdBibliographicFileId = 776;
const unsigned kVdCreationTime = 813;
const unsigned kVdModificationTime = 830;
const unsigned kVdExpirationTime = 847;
const unsigned kVdEffectiveTime = 864;
const unsigned kVdFileStructureVersion = 881;
const unsigned kVdZero882 = 882;
const unsigned kVdApplicationUse = 883;
const unsigned kVdZero1395 = 1395;
const unsigned kVdEnd = 2048;

const Byte kVolumeFlagNotJoliet = 0x01;
// Joliet UCS-2 levels 1, 2 and 3: "%/" followed by one of these.
const char kJolietEscapePrefix[] = "%/";
const char kJolietEscapeLevels[] = "@CE";

// Boot record descriptor.
const unsigned kBrBootSystemId = 7;
const unsigned kBrBootId = 39;
const unsigned kBrBootSystemUse = 71;
const unsigned kBrEnd = 2048;
const char kElToritoSystemId[] = "EL TORITO SPECIFICATION";

// Directory record.
const unsigned kDrLength = 0;
const unsigned kDrExtAttrLength = 1;
const unsigned kDrExtentLocation = 2;
const unsigned kDrDataLength = 10;
const unsigned kDrRecordingTime = 18;
const unsigned kDrFileFlags = 25;
const unsigned kDrFileUnitSize = 26;
const unsigned kDrInterleaveGapSize = 27;
const unsigned kDrVolumeSequenceNumber = 28;
const unsigned kDrFileIdLength = 32;
const unsigned kDrFileId = 33;
const unsigned kRootDirRecordSize = 34;

const Byte kFileFlagHidden = 0x01;
const Byte kFileFlagDirectory = 0x02;
const Byte kFileFlagMultiExtent = 0x80;

const unsigned kDateTimeSize = 17;
const unsigned kRecordingDateTimeSize = 7;

// El Torito boot catalog: validation entry, then the initial/default entry.
const unsigned kBcHeaderId = 0;
const unsigned kBcPlatformId = 1;
const unsigned kBcReserved = 2;
const unsigned kBcIdString = 4;
const unsigned kBcChecksum = 28;
const unsigned kBcKey55 = 30;
const unsigned kBcKeyAA = 31;
const unsigned kBcBootIndicator = 32;
const unsigned kBcMediaType = 33;
const unsigned kBcLoadSegment = 34;
const unsigned kBcSystemType = 36;
const unsigned kBcUnused37 = 37;
const unsigned kBcSectorCount = 38;
const unsigned kBcLoadRba = 40;
const unsigned kBcUnused44 = 44;

const Byte kBcHeaderIdValidation = 1;
const Byte kBcKeyByte55 = 0x55;
const Byte kBcKeyByteAA = 0xAA;
const Byte kBcBootable = 0x88;
const Byte kBcNotBootable = 0x00;

const Byte kMediaNoEmulation = 0;
const Byte kMedia12Floppy = 1;
const Byte kMedia144Floppy = 2;
const Byte kMedia288Floppy = 3;
const Byte kMediaHardDisk = 4;
const UInt32 kMedia12FloppySize = 1228800;
const UInt32 kMedia144FloppySize = 1474560;
const UInt32 kMedia288FloppySize = 2949120;
const UInt32 kVirtualSectorSize = 512;

}  // namespace NLayout
}  // namespace NIso
}  // namespace NArchive
