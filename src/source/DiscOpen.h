// From a path to the blocks the readers read: the file, what a compressed
// file holds, a container's layout or else a bare image's sniffed track,
// the sessions a plain image holds, and the data track or session chosen.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "Decompress.h"
#include "DiscLayout.h"
#include "ImageSource.h"

namespace source {

struct Selection {
  unsigned session = 0;  // 0: the last session that holds data
  unsigned track = 0;    // 0: the first data track of the session
  int64_t sector = -1;   // a volume that starts at this block; -1: the track's start
  PassProgress progress;  // told how far the first pass over a compressed file has come
};

struct OpenedDisc {
  DiscLayout layout;  // every track, sessions numbered from 1
  std::vector<std::shared_ptr<const ImageSource>> files;  // by layout.files
  // The blocks of the disc's data tracks, the chosen volume's descriptors
  // at block 16; null when the disc holds no data track.
  std::shared_ptr<const ImageSource> blocks;
  unsigned track = 0;       // the data track read (its number), 0 for none
  unsigned session = 0;
  int64_t volumeStart = 0;  // the block the volume read starts at
};

enum class DiscStatus { Ok, CannotOpen, Refused };

// CannotOpen with *error (errno or the Win32 error) when the file cannot
// be opened; Refused with a one-line *reason when what it holds cannot be
// read or the selection names nothing on the disc.
DiscStatus OpenDisc(const std::string &utf8Path, const Selection &selection, OpenedDisc *out, std::string *reason,
                    int *error);
// The same for bytes with no path (no container, no compression).
DiscStatus OpenDiscBytes(std::shared_ptr<const ImageSource> bytes, const Selection &selection, OpenedDisc *out,
                         std::string *reason);
// A layout made elsewhere (a container read by the caller, tests) over
// its open files.
DiscStatus OpenLayout(DiscLayout layout, std::vector<std::shared_ptr<const ImageSource>> files,
                      const Selection &selection, OpenedDisc *out, std::string *reason);

// "audio", "mode1", "mode2", "mode2-form1", "mode2-form2"
const char *TrackKindName(TrackKind kind);
// "2048", "2352", "2336", "2324", plus "+96" or "+16" for subchannel bytes.
std::string TrackFormatName(const Track &track);

}  // namespace source
