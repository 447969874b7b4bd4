// Cue sheets (CDRWIN .cue), containers.md 2: the commands, the track modes
// with the bytes each stores per sector, and the gaps between sessions of
// the REM SESSION convention.
#pragma once

#include <cstdint>

#include "DiscLayout.h"

namespace source {
namespace cue {

// Commands a sheet may hold (2.1); anything else is refused before libcue
// sees it.
const char *const kCommands[] = {"CATALOG",    "CDTEXTFILE", "FILE",     "TRACK",    "FLAGS",   "ISRC",
                                 "INDEX",      "PREGAP",     "POSTGAP",  "REM",      "TITLE",   "PERFORMER",
                                 "SONGWRITER", "COMPOSER",   "ARRANGER", "MESSAGE",  "DISC_ID", "GENRE",
                                 "TOC_INFO1",  "TOC_INFO2",  "UPC_EAN",  "SIZE_INFO"};

// Track modes (2.2). CDG and the CD-i modes stop libcue 2.2.1, so the
// sheet it parses names their twins (libcueMode); the bytes per sector
// come from here.
struct Mode {
  const char *name;
  const char *libcueMode;
  TrackKind kind;
  SectorFormat format;
  uint32_t stride;
  uint32_t subchannel;
};
const Mode kModes[] = {
    {"AUDIO", "AUDIO", TrackKind::Audio, SectorFormat::Audio2352, 2352, 0},
    {"CDG", "AUDIO", TrackKind::Audio, SectorFormat::Audio2352, 2448, 96},
    {"MODE1/2048", "MODE1/2048", TrackKind::Mode1, SectorFormat::Cooked2048, 2048, 0},
    {"MODE1/2352", "MODE1/2352", TrackKind::Mode1, SectorFormat::Raw2352, 2352, 0},
    {"MODE2/2048", "MODE2/2048", TrackKind::Mode2Form1, SectorFormat::Cooked2048, 2048, 0},
    {"MODE2/2324", "MODE2/2324", TrackKind::Mode2Form2, SectorFormat::Form2_2324, 2324, 0},
    {"MODE2/2336", "MODE2/2336", TrackKind::Mode2, SectorFormat::Mode2_2336, 2336, 0},
    {"MODE2/2352", "MODE2/2352", TrackKind::Mode2, SectorFormat::Raw2352, 2352, 0},
    {"CDI/2336", "MODE2/2336", TrackKind::Mode2, SectorFormat::Mode2_2336, 2336, 0},
    {"CDI/2352", "MODE2/2352", TrackKind::Mode2, SectorFormat::Raw2352, 2352, 0},
};

// FILE types (2.1): BINARY and MOTOROLA hold raw sectors, MOTOROLA's audio
// big-endian; WAVE holds PCM after its header (WaveLayout.h); AIFF and MP3
// are not read.
enum class FileType { Binary, Motorola, Wave };

// Between the last track of one session and the first of the next when
// the sheet's REM LEAD-OUT / LEAD-IN / PREGAP do not say (2.4): lead-out
// 6750 after session 1 and 2250 after later ones, lead-in 4500, pregap 150.
const uint32_t kFirstLeadOut = 6750;
const uint32_t kLaterLeadOut = 2250;
const uint32_t kLeadIn = 4500;
const uint32_t kSessionPregap = 150;

}  // namespace cue
}  // namespace source
