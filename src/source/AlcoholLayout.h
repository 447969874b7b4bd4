// Alcohol 120% .mds v1 (beside its .mdf), containers.md 4: the header,
// session blocks, track blocks, their extra and footer blocks. All
// little-endian.
#pragma once

#include <cstdint>

namespace source {
namespace mds {

const char kSignature[] = "MEDIA DESCRIPTOR";  // 16 bytes, then the version

// Header (4.1), 0x58 bytes.
const uint32_t kHeaderSize = 0x58;
const uint32_t kVersionMajor = 0x10;    // u8: 1 here, 2 for the encrypted v2
const uint32_t kMedium = 0x12;          // u16
const uint32_t kSessionCount = 0x14;    // u16
const uint32_t kSessionsOffset = 0x50;  // u32
const uint16_t kMediumDvdRom = 0x10;
const uint16_t kMediumDvdR = 0x12;

// Session block (4.2), 0x18 bytes each, one after another.
const uint32_t kSessionSize = 0x18;
const uint32_t kSessionStart = 0x00;         // i32
const uint32_t kSessionEnd = 0x04;           // i32, its lead-out
const uint32_t kSessionNumber = 0x08;        // u16, from 1
const uint32_t kSessionBlocks = 0x0A;        // u8, track blocks and A0..A2
const uint32_t kSessionBlocksOffset = 0x14;  // u32

// Track or data block (4.3), 0x50 bytes each.
const uint32_t kBlockSize = 0x50;
const uint32_t kBlockMode = 0x00;          // u8, low nibble (kModeKinds)
const uint32_t kBlockSubchannel = 0x01;    // u8: 8 = 96 interleaved bytes after each sector
const uint32_t kBlockAdrControl = 0x02;    // u8: ADR high nibble, control low
const uint32_t kBlockPoint = 0x04;         // u8: 1..99 a track
const uint32_t kBlockPMsf = 0x09;          // 3 bytes, binary
const uint32_t kBlockExtraOffset = 0x0C;   // u32 (DVD: the track's length)
const uint32_t kBlockSectorSize = 0x10;    // u16, subchannel included
const uint32_t kBlockStart = 0x24;         // u32, PLBA of its INDEX 01
const uint32_t kBlockFileOffset = 0x28;    // u64, in the .mdf
const uint32_t kBlockFileCount = 0x30;     // u32: .mdf, .md0, .md1 ...
const uint32_t kBlockFooterOffset = 0x34;  // u32
const uint8_t kSubchannelInterleaved = 0x08;

// Extra block (4.3), 8 bytes: the pregap (not stored in the .mdf), then
// the length from INDEX 01 on.
const uint32_t kExtraSize = 8;
const uint32_t kExtraPregap = 0;
const uint32_t kExtraLength = 4;

// Footer (4.3), 16 bytes: where the file name is and how it is written
// (0 eight-bit, 1 UTF-16LE). "*.mdf" is the .mds name with .mdf.
const uint32_t kFooterSize = 16;
const uint32_t kFooterNameOffset = 0;
const uint32_t kFooterNameFormat = 4;
const uint32_t kMaxName = 1024;

// Track mode (4.3): its low nibble, 1/9 audio, 2/A Mode 1, 3/B Mode 2,
// 4/C Form 1, 5/D Form 2, anything else Mode 2.
enum ModeNibble : uint8_t { kAudio = 1, kMode1 = 2, kMode2 = 3, kForm1 = 4, kForm2 = 5 };

const uint16_t kMaxSessions = 99;

}  // namespace mds
}  // namespace source
