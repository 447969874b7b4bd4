// RIFF WAVE files that cue sheets and cdrdao name for audio
// (containers.md 2.1, 10.1, 10.2): chunks after a 12-byte header; the
// times count frames of the PCM in the data chunk. All little-endian.
#pragma once

#include <cstdint>

namespace source {
namespace wave {

const uint32_t kHeader = 12;    // "RIFF", u32 size, "WAVE"
const uint32_t kChunkHead = 8;  // 4-byte id, u32 payload length (padded to even)
const unsigned kMaxChunks = 64;

// fmt payload: u16 format (1 PCM), u16 channels, u32 rate, u32 byte rate,
// u16 block align, u16 bits per sample. CD audio is 2 x 16 bits at 44.1 kHz.
const uint32_t kFmtMinimum = 16;
const uint32_t kFmtFormat = 0;
const uint32_t kFmtChannels = 2;
const uint32_t kFmtRate = 4;
const uint32_t kFmtBits = 14;
const uint16_t kPcm = 1;
const uint16_t kCdChannels = 2;
const uint32_t kCdRate = 44100;
const uint16_t kCdBits = 16;

}  // namespace wave
}  // namespace source
