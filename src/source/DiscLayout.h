// A disc as a container describes it: the files that hold its sectors and
// where each track lies in them. Container parsers fill it; the sector
// layer serves a data track's 2048-byte blocks, at their disc addresses,
// from it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace source {

// How one stored sector lies in its file (containers.md 1.5).
enum class SectorFormat : uint8_t {
  Cooked2048,  // user data only: Mode 1 or Mode 2 Form 1
  Raw2352,     // sync, header, then Mode 1 or Mode 2 (XA) data
  Mode2_2336,  // a raw sector without its sync and header
  Form2_2324,  // Form 2 payload only
  Audio2352,   // 588 stereo 16-bit samples
};

enum class TrackKind : uint8_t {
  Audio,
  Mode1,
  Mode2,       // formless, or XA with the form in each sector's subheader
  Mode2Form1,
  Mode2Form2,
};

struct Track {
  unsigned number = 1;      // 1..99
  unsigned session = 1;     // from 1
  TrackKind kind = TrackKind::Mode1;
  SectorFormat format = SectorFormat::Cooked2048;
  bool byteSwapped = false;  // audio samples stored big-endian (MOTOROLA)
  // Disc address (LBA, 0 = MSF 00:02:00) of the first sector stored for
  // the track, and how many follow it side by side in the file.
  int32_t start = 0;
  uint32_t length = 0;
  // Of those, the sectors before INDEX 01 (a pregap stored in the file).
  uint32_t pregap = 0;
  unsigned file = 0;        // index in DiscLayout::files
  uint64_t offset = 0;      // byte offset in that file of sector `start`
  // Bytes from one stored sector to the next: the format's size, plus 96
  // (P-W) or 16 (P/Q) where subchannel bytes follow each sector.
  uint32_t stride = 2048;
  uint32_t subchannel = 0;  // 0, 16 or 96 bytes after each sector

  // Sectors the disc has but no file stores, read as zeros: a pregap
  // before `start` (cue PREGAP, Alcohol, cdrdao ZERO) and a postgap after
  // the stored sectors (cue POSTGAP).
  uint32_t unstoredPregap = 0;
  uint32_t postgap = 0;
  // Q-channel control nibble: 4 data, 2 copy permitted, 1 pre-emphasis,
  // 8 four channels (containers.md 5.1).
  uint8_t control = 0;
  // Subchannel kept in a file of its own (CloneCD .sub: 96 bytes P..W,
  // linear, per sector at `start`): its index in DiscLayout::files, or -1.
  int subchannelFile = -1;
  uint64_t subchannelOffset = 0;
};

struct DiscLayout {
  // "cue", "ccd", "mds", "nrg", "cdi", "toc"; empty for a bare image.
  std::string container;
  std::vector<std::string> files;  // UTF-8 paths as opened
  std::vector<Track> tracks;       // in disc order
  bool dvd = false;                // a DVD medium (Alcohol): no MSF, no 99-minute bound
};

}  // namespace source
