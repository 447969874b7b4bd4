// Byte positions of the ISO 9660 (ECMA-119) and El Torito structures on
// the disc, each table under the section it comes from. The decoder reads
// every field through these names; widths are the differences.
#pragma once

#include "../common/ResultCodes.h"

namespace NArchive {
namespace NIso {
namespace NLayout {

const UInt32 kBlockSize = 2048;
// ECMA-119 6.2.1: the system area is the first 16 logical sectors.
const UInt32 kDescriptorSetOffset = 16 * kBlockSize;

// ECMA-119 8.1: the header of every volume descriptor.
const unsigned kVdType = 0;
const unsigned kVdStandardId = 1;
const unsigned kVdVersion = 6;
const char kStandardId[] = "CD001";
const unsigned kStandardIdSize = 5;
const Byte kVdMaxVersion = 2;

const Byte kVdTypeBootRecord = 0;
const Byte kVdTypePrimary = 1;
const Byte kVdTypeSupplementary = 2;
const Byte kVdTypeTerminator = 255;

// ECMA-119 8.4 (primary) and 8.5 (supplementary) volume descriptors.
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

// ECMA-119 8.4.26.1: the 17-byte date and time, digits then the offset.
const unsigned kDtYear = 0;
const unsigned kDtMonth = 4;
const unsigned kDtDay = 6;
const unsigned kDtHour = 8;
const unsigned kDtMinute = 10;
const unsigned kDtSecond = 12;
const unsigned kDtHundredths = 14;
const unsigned kDtGmtOffset = 16;
const unsigned kDateTimeSize = 17;

// ECMA-119 8.2: the boot record.
const unsigned kBrBootSystemId = 7;
const unsigned kBrBootId = 39;
const unsigned kBrBootSystemUse = 71;
const unsigned kBrEnd = 2048;
const char kElToritoSystemId[] = "EL TORITO SPECIFICATION";

// ECMA-119 9.1: the directory record.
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

// ECMA-119 9.1.6: file flags.
const Byte kFileFlagHidden = 0x01;
const Byte kFileFlagDirectory = 0x02;
const Byte kFileFlagMultiExtent = 0x80;

// ECMA-119 9.1.5: the 7-byte recording date and time.
const unsigned kRdYear = 0;
const unsigned kRdMonth = 1;
const unsigned kRdDay = 2;
const unsigned kRdHour = 3;
const unsigned kRdMinute = 4;
const unsigned kRdSecond = 5;
const unsigned kRdGmtOffset = 6;
const unsigned kRecordingDateTimeSize = 7;

// ECMA-119 8.4.26.1 and 9.1.5: the offset from Greenwich in 15-minute
// units, from -48 (west) to +52 (east).
const int kGmtOffsetWest = -48;
const int kGmtOffsetEast = 52;

}  // namespace NLayout
}  // namespace NIso
}  // namespace NArchive
