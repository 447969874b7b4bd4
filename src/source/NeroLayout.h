// Nero .nrg, containers.md 5: sectors from offset 0, then a chain of
// chunks, then a footer pointing at the chain. All big-endian.
#pragma once

#include <cstdint>

#include "DiscLayout.h"

namespace source {
namespace nrg {

// Footer (5): v2 "NER5" + u64 in the last 12 bytes, else v1 "NERO" + u32
// in the last 8.
const uint32_t kFooterV2 = 12;
const uint32_t kFooterV1 = 8;

// A chunk: 4-byte id, u32 payload length, the payload. The chain ends
// with END! (length 0).
const uint32_t kChunkHeader = 8;
const unsigned kMaxChunks = 4096;

// CUES / CUEX (5.1): 8 bytes per index point.
const uint32_t kCueEntry = 8;
const uint32_t kCueAdrControl = 0;  // u8: control in the high nibble
const uint32_t kCueTrack = 1;       // u8 BCD: 0xAA lead-out
const uint32_t kCueIndex = 2;       // u8 BCD
const uint32_t kCueAddress = 4;     // CUEX: i32 LBA; CUES: 00 MM SS FF in BCD from LBA -150
const uint32_t kMaxCueBytes = kCueEntry * 2048;

// DAOI / DAOX (5.2): a 22-byte header, then 30 (DAOI) or 42 (DAOX) bytes
// per track with u32 (DAOI) or u64 (DAOX) file offsets.
const uint32_t kDaoHeader = 22;
const uint32_t kDaoFirstTrack = 20;  // u8
const uint32_t kDaoTrackV1 = 30;
const uint32_t kDaoTrackV2 = 42;
const uint32_t kDaoSectorSize = 12;  // u16
const uint32_t kDaoMode = 14;        // u8, kModes
const uint32_t kDaoIndex0 = 18;      // then index 1 and the end, each u32 or u64

// ETNF / ETN2 (5.3): per track 20 or 32 bytes.
const uint32_t kEtnTrackV1 = 20;  // u32 offset @0, length @4, mode @8, start LBA @12
const uint32_t kEtnTrackV2 = 32;  // u64 offset @0, length @8, u32 mode @16, start LBA @20

// Mode codes (5.5).
struct Mode {
  uint8_t code;
  uint32_t size;
  TrackKind kind;
  SectorFormat format;
  uint32_t subchannel;
};
const Mode kModes[] = {
    {0x00, 2048, TrackKind::Mode1, SectorFormat::Cooked2048, 0},
    {0x02, 2048, TrackKind::Mode2Form1, SectorFormat::Cooked2048, 0},
    {0x03, 2336, TrackKind::Mode2, SectorFormat::Mode2_2336, 0},
    {0x05, 2352, TrackKind::Mode1, SectorFormat::Raw2352, 0},
    {0x06, 2352, TrackKind::Mode2, SectorFormat::Raw2352, 0},
    {0x07, 2352, TrackKind::Audio, SectorFormat::Audio2352, 0},
    {0x0F, 2448, TrackKind::Mode1, SectorFormat::Raw2352, 96},
    {0x10, 2448, TrackKind::Audio, SectorFormat::Audio2352, 96},
    {0x11, 2448, TrackKind::Mode2, SectorFormat::Raw2352, 96},
};

}  // namespace nrg
}  // namespace source
