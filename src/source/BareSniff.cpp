#include "BareSniff.h"

#include <cstring>

#include "SectorDecode.h"
#include "SectorLayout.h"

namespace source {

using namespace sector;

namespace {

bool SyncAt(const ImageSource &file, uint64_t at) {
  uint8_t s[kSyncSize];
  return file.ReadExactAt(at, s, sizeof s) && std::memcmp(s, kSyncPattern, kSyncSize) == 0;
}

bool IdentifierAt(const ImageSource &file, uint64_t at) {
  char id[kIdentifierSize];
  if (!file.ReadExactAt(at, id, sizeof id))
    return false;
  for (const char *known : kVolumeIdentifiers)
    if (std::memcmp(id, known, kIdentifierSize) == 0)
      return true;
  return false;
}

const uint32_t kSniffedBlocks = 16;

struct Candidate {
  SectorFormat format;
  uint32_t stride;
  uint32_t user;  // where the user data of a sector starts
};

}  // namespace

Track SniffBareImage(const ImageSource &file) {
  Track t;
  t.format = SectorFormat::Cooked2048;
  t.stride = kUserSize;
  const uint64_t size = file.Size();
  uint8_t head[kAfterHeader + 8];
  if (file.ReadExactAt(0, head, sizeof head) && std::memcmp(head, kSyncPattern, kSyncSize) == 0) {
    // The sync recurs a sector on: after 2352 bytes, or after a P-W or P/Q
    // subchannel block.
    for (uint32_t stride : {kRawSize, kRawSize + kSubchannelSize, kRawSize + kPqSize}) {
      if (!SyncAt(file, stride) && size >= 2ull * stride)
        continue;
      t.format = SectorFormat::Raw2352;
      t.stride = stride;
      t.subchannel = stride - kRawSize;
      break;
    }
    if (t.format == SectorFormat::Raw2352) {
      // The header of the first sector says where the file starts (the
      // track 1 pregap when it says 00:00:00); past 99:59:74 it is not a
      // header at all.
      const int32_t lba = HeaderLba(head);
      t.start = lba < 100 * (int32_t)(kSecondsPerMinute * kFramesPerSecond) - kMsfOffset ? lba : 0;
      t.pregap = t.start < 0 ? (uint32_t)-t.start : 0;
      t.kind = head[kHeaderMode] == 1 ? TrackKind::Mode1 : TrackKind::Mode2;
      t.length = (uint32_t)std::min<uint64_t>(size / t.stride, UINT32_MAX);
      return t;
    }
  }
  // No sync: where the descriptor of block 16 shows its identifier, from
  // a file that starts at block 0 or at the track 1 pregap.
  const Candidate candidates[] = {
      {SectorFormat::Cooked2048, kUserSize, 0},
      {SectorFormat::Mode2_2336, kMode2Size, kMode2User - kAfterHeader},
  };
  for (int32_t first : {0, -kMsfOffset}) {
    for (const Candidate &c : candidates) {
      // The set may start with a blanked descriptor: the first few blocks
      // are looked at.
      bool found = false;
      for (uint32_t b = kDescriptorBlock; b < kDescriptorBlock + kSniffedBlocks && !found; b++)
        found = IdentifierAt(file, (uint64_t)(b - first) * c.stride + c.user + kIdentifier);
      if (!found)
        continue;
      t.format = c.format;
      t.stride = c.stride;
      t.start = first;
      t.pregap = (uint32_t)-first;
      t.kind = c.format == SectorFormat::Mode2_2336 ? TrackKind::Mode2 : TrackKind::Mode1;
      t.length = (uint32_t)std::min<uint64_t>((size + c.stride - 1) / c.stride, UINT32_MAX);
      if (c.format != SectorFormat::Cooked2048)
        t.length = (uint32_t)std::min<uint64_t>(size / c.stride, UINT32_MAX);
      return t;
    }
  }
  t.length = (uint32_t)std::min<uint64_t>((size + kUserSize - 1) / kUserSize, UINT32_MAX);
  return t;
}

}  // namespace source
