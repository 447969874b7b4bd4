// An audio track served as a WAV file (containers.md 10.2): the 44-byte
// canonical header, then the track's 16-bit stereo samples at 44.1 kHz,
// little-endian whatever order the container stores them in.
#pragma once

#include <cstdint>

#include "DiscLayout.h"
#include "ImageSource.h"

namespace source {

const uint32_t kWavHeaderSize = 44;

// Header and samples from INDEX 01 to the track's end; 0 for a data track.
uint64_t WavSize(const Track &track);
// Up to count bytes from offset; fewer at the end, -1 when file fails.
int64_t ReadWav(const Track &track, const ImageSource &file, uint64_t offset, void *buffer, size_t count);

}  // namespace source
