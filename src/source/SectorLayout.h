// The stored CD sector (ECMA-130 section 14; containers.md 1.2 and 1.5):
// where sync, header, XA subheader, user data and EDC lie in a 2352-byte
// raw sector, and where the marks lie that tell a bare image's layout.
#pragma once

#include <cstdint>

namespace source {
namespace sector {

const uint32_t kRawSize = 2352;
const uint32_t kUserSize = 2048;       // Mode 1, Mode 2 Form 1
const uint32_t kForm2UserSize = 2324;  // Mode 2 Form 2
const uint32_t kMode2Size = 2336;      // a raw sector without sync and header
const uint32_t kSubchannelSize = 96;   // P-W after a raw sector
const uint32_t kPqSize = 16;           // P/Q after a raw sector

// 14.2: the sync pattern that opens every data sector.
const unsigned kSync = 0x000;
const unsigned kSyncSize = 12;
const uint8_t kSyncPattern[kSyncSize] = {0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x00};
// 14.3: the header, minute, second and frame in BCD of LBA + 150, and the
// mode byte.
const unsigned kHeaderMinute = 0x00C;
const unsigned kHeaderSecond = 0x00D;
const unsigned kHeaderFrame = 0x00E;
const unsigned kHeaderMode = 0x00F;
const unsigned kAfterHeader = 0x010;
// 14.4: Mode 1 user data and its EDC over sync, header and data.
const unsigned kMode1User = 0x010;
const unsigned kMode1Edc = 0x810;
// Mode 2 (CD-ROM XA): the subheader twice, then Form 1 or Form 2 data,
// each with its EDC over subheader and data (0 in Form 2: none).
const unsigned kSubheader = 0x010;
const unsigned kSubheaderCopy = 0x014;
const unsigned kSubheaderSubmode = 2;  // within the subheader
const uint8_t kSubmodeForm2 = 0x20;
const unsigned kMode2User = 0x018;
const unsigned kForm1Edc = 0x818;
const unsigned kForm2Edc = 0x92C;
const unsigned kEdcSize = 4;

// 1.1: 75 frames a second; LBA 0 is MSF 00:02:00.
const unsigned kFramesPerSecond = 75;
const unsigned kSecondsPerMinute = 60;
const int32_t kMsfOffset = 150;

// ECMA-119 8.1 and ECMA-167 2/9.1: the volume descriptors from block 16,
// each with its identifier at byte 1.
const uint32_t kDescriptorBlock = 16;
const unsigned kIdentifier = 1;
const unsigned kIdentifierSize = 5;
const char *const kVolumeIdentifiers[] = {"CD001", "BEA01", "NSR02", "NSR03", "TEA01", "BOOT2", "CDW02"};
// ECMA-167 3/8.4.2.1: a UDF volume's first anchor.
const uint32_t kUdfAnchorBlock = 256;
// ECMA-119 8.4.1, 8.4.5: the primary descriptor's type and its volume
// space size (both-endian; the little-endian half first).
const uint8_t kPrimaryType = 1;
const uint8_t kTerminatorType = 255;
const unsigned kVolumeSpaceSize = 80;
// ECMA-119 8.4.18 and 9.1: the root's directory record in the primary
// descriptor; a record's length, extent (little-endian half first),
// identifier length and identifier (0 for ".").
const unsigned kRootRecord = 156;
const unsigned kRecordLength = 0;
const unsigned kRecordExtent = 2;
const unsigned kRecordIdLength = 32;
const unsigned kRecordId = 33;
const unsigned kRecordMinLength = 34;

}  // namespace sector
}  // namespace source
