// Sessions of a disc kept as one run of blocks with nothing to say where
// each begins (containers.md 9.4): a volume descriptor set found after a
// volume's end starts a later session. And reading such a session: its
// descriptor set served where the readers look for one, at block 16.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "ImageSource.h"

namespace source {

// Where each session the blocks hold starts, and where its volume ends
// (0 when the blocks show none), the first at 0: after each ISO 9660
// volume's end, the next primary descriptor found within a lead-out and
// lead-in's reach starts one more.
struct FoundSession {
  uint64_t start = 0, end = 0;
};
std::vector<FoundSession> ScanSessions(const ImageSource &blocks);

// For blocks that hold one volume whose records lie beyond them, as in a
// later session's track copied out of its disc (containers.md 9.4): the
// disc block its first block was, found where the root directory's own
// record stands; 0 when the volume is where it says it is, or nothing
// tells.
uint64_t CopiedTrackStart(const ImageSource &blocks);

// True when a volume descriptor stands at block start + 16.
bool VolumeStartsAt(const ImageSource &blocks, uint64_t start);

// blocks as a drive serves a session that starts at block start and ends
// before block end (0: where the blocks end): the descriptor set at
// start + 16 read at block 16 on, and where that set holds a UDF
// recognition sequence the anchor at start + 256 read at block 256; every
// other block as it is, since a later session's records give absolute
// block numbers; nothing from end on, where later sessions lie.
std::shared_ptr<ImageSource> SessionAt(std::shared_ptr<const ImageSource> blocks, uint32_t start, uint64_t end = 0);

}  // namespace source
