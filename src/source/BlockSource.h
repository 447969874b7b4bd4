// The 2048-byte blocks of a disc's data tracks at their disc addresses,
// served from the files a DiscLayout names in whatever sector format they
// are stored: block n lies at byte n * 2048. Blocks no data track stores
// (gaps between sessions, audio) read as zeros up to the last data block.
#pragma once

#include <memory>
#include <vector>

#include "DiscLayout.h"
#include "ImageSource.h"

namespace source {

// files[i] holds layout.files[i]. The tracks were checked against the
// files' sizes by whoever made the layout; a read that runs past a file
// ends there.
std::shared_ptr<ImageSource> NewBlockSource(const DiscLayout &layout,
                                            std::vector<std::shared_ptr<const ImageSource>> files);

// True when the track holds data the block source serves.
bool IsDataTrack(const Track &track);

}  // namespace source
