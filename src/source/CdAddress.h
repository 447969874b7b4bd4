// CD addresses (containers.md 1.1): 75 frames a second, LBA 0 at MSF
// 00:02:00, and nothing beyond 99:59:74.
#pragma once

#include <cstdint>
#include <string>

namespace source {

const uint32_t kFramesPerSecond = 75;
const uint32_t kFramesPerMinute = 60 * kFramesPerSecond;
const int32_t kDiscPregap = 150;  // LBA -150..-1: track 1's pregap
const uint32_t kMaxMsfFrames = 99 * kFramesPerMinute + 59 * kFramesPerSecond + 74;
const int32_t kMaxLba = (int32_t)kMaxMsfFrames - kDiscPregap;
const unsigned kMaxTracks = 99;

// Frames of minute, second and frame values; false beyond 99:59:74 or a
// second or frame out of its range.
inline bool MsfFrames(unsigned m, unsigned s, unsigned f, uint32_t *frames) {
  if (m > 99 || s > 59 || f > 74)
    return false;
  *frames = m * kFramesPerMinute + s * kFramesPerSecond + f;
  return true;
}

// A BCD byte (sector headers, Nero CUES); false when a nibble exceeds 9.
inline bool FromBcd(uint8_t b, unsigned *value) {
  if ((b >> 4) > 9 || (b & 15) > 9)
    return false;
  *value = (b >> 4) * 10u + (b & 15u);
  return true;
}

// "MM:SS:FF" (cue sheets, cdrdao) as frames; false when malformed or
// beyond 99:59:74.
bool ParseMsfText(const std::string &text, uint32_t *frames);

}  // namespace source
