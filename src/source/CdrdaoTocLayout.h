// cdrdao .toc files, containers.md 7: the track modes with the bytes each
// stores per sector, and the statements a track is made of.
#pragma once

#include <cstdint>

#include "DiscLayout.h"

namespace source {
namespace toc {

struct Mode {
  const char *name;
  TrackKind kind;
  SectorFormat format;
  uint32_t size;
};
const Mode kModes[] = {
    {"AUDIO", TrackKind::Audio, SectorFormat::Audio2352, 2352},
    {"MODE1", TrackKind::Mode1, SectorFormat::Cooked2048, 2048},
    {"MODE1_RAW", TrackKind::Mode1, SectorFormat::Raw2352, 2352},
    {"MODE2", TrackKind::Mode2, SectorFormat::Mode2_2336, 2336},
    {"MODE2_FORM1", TrackKind::Mode2Form1, SectorFormat::Cooked2048, 2048},
    {"MODE2_FORM2", TrackKind::Mode2Form2, SectorFormat::Form2_2324, 2324},
    {"MODE2_FORM_MIX", TrackKind::Mode2, SectorFormat::Mode2_2336, 2336},
    {"MODE2_RAW", TrackKind::Mode2, SectorFormat::Raw2352, 2352},
};

// RW (packed) or RW_RAW after the mode: 96 subchannel bytes per sector.
const uint32_t kSubchannel = 96;
// Audio lengths and starts given as a plain number count samples: 588 a
// sector, 4 bytes each.
const uint32_t kBytesPerSample = 4;
// CD_TEXT blocks nest; deeper than this is no toc file.
const unsigned kMaxBraceDepth = 16;

}  // namespace toc
}  // namespace source
