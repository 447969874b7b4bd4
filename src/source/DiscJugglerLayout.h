// DiscJuggler .cdi, containers.md 6: every sector from LBA -150 first,
// then a descriptor of sessions and tracks, then an 8-byte trailer. All
// little-endian. The descriptor is known only from public notes; the
// fields read are the ones they agree on.
#pragma once

#include <cstdint>

#include "DiscLayout.h"

namespace source {
namespace cdi {

// Trailer (6.1): u32 version at size-8, u32 at size-4: the descriptor's
// length for 3.5 and later, its offset before.
const uint32_t kTrailer = 8;
const uint32_t kVersion2 = 0x80000004;
const uint32_t kVersion3 = 0x80000005;
const uint32_t kVersion35 = 0x80000006;
const uint32_t kMaxDescriptor = 1u << 20;

// Descriptor: u16 sessions, then per session a 15-byte block (byte 1:
// its track count) and that many track blocks.
const uint32_t kSessionBlock = 15;
const uint32_t kSessionTracks = 1;

// Track block (6.2), from its marker; F is the length of its file name,
// I four bytes per index.
const uint8_t kTrackMarker[12] = {0xFF, 0xFF, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0xFF, 0xFF, 0xFF, 0xFF};
const uint32_t kMarkerPrefix = 8;   // seen before the marker in 3.00.780
const uint32_t kNameLength = 0x10;  // u8 F, then F bytes
const uint32_t kMedium = 0x2E;      // + F: u16, 0x0038 DVD-ROM
const uint32_t kIndexCount = 0x30;  // + F: u16, then u32 each (0: pregap, 1: track)
const uint16_t kMediumDvd = 0x0038;
const uint16_t kMaxIndexes = 100;
// After the indexes: u32 CD-TEXT block count at C, and from C:
const uint32_t kCdTextCount = 0;
const uint32_t kTrackMode = 6;    // u32: 0 audio, 1 Mode 1, 2 Mode 2
const uint32_t kSession = 14;     // u32 from 0
const uint32_t kStart = 22;       // u32 LBA of INDEX 01
const uint32_t kTotal = 26;       // u32 sectors, pregap included
const uint32_t kReadMode = 46;    // u32 (kReadModes)
const uint32_t kControl = 50;     // u32
const uint32_t kTrackTail = 178;  // bytes from C to the block's end

// Read modes (6.2): bytes stored per sector.
struct ReadMode {
  uint32_t size;
  SectorFormat format;
  uint32_t subchannel;
};
const ReadMode kReadModes[] = {
    {2048, SectorFormat::Cooked2048, 0}, {2336, SectorFormat::Mode2_2336, 0}, {2352, SectorFormat::Raw2352, 0},
    {2368, SectorFormat::Raw2352, 16},   {2448, SectorFormat::Raw2352, 96},
};

}  // namespace cdi
}  // namespace source
