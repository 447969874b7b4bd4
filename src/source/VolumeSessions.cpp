#include "VolumeSessions.h"

#include <cstring>
#include <vector>

#include "../common/ByteOrder.h"
#include "SectorLayout.h"

namespace source {

using namespace sector;

namespace {

// From a volume's end to the next session's descriptors: a CD's first
// lead-out, lead-in and pregap take 11400 blocks, later ones 6900; a DVD
// starts the next session at once. Beyond this reach nothing is looked at.
const uint32_t kSessionReach = 11400 + 6900 + 2 * kDescriptorBlock;
// The most descriptors one set holds, with the recognition sequence.
const unsigned kMostDescriptors = 256;
const size_t kScanBlocks = 64;

bool IsPrimary(const uint8_t *d) {
  return d[0] == kPrimaryType && std::memcmp(d + kIdentifier, "CD001", kIdentifierSize) == 0 &&
         d[kIdentifier + kIdentifierSize] == 1;
}

bool IsDescriptor(const uint8_t *d) {
  for (const char *known : kVolumeIdentifiers)
    if (std::memcmp(d + kIdentifier, known, kIdentifierSize) == 0)
      return true;
  return false;
}

struct DescriptorSet {
  uint32_t blocks = 0;  // from start + 16, and the one after that ends it
  bool udf = false;     // NSR02 or NSR03 among them
};

// The set from start + 16, so that nothing of an earlier set shows behind
// it.
DescriptorSet SetAt(const ImageSource &blocks, uint64_t start) {
  DescriptorSet set;
  uint8_t d[kUserSize];
  while (set.blocks < kMostDescriptors &&
         blocks.ReadExactAt((start + kDescriptorBlock + set.blocks) * kUserSize, d, sizeof d) && IsDescriptor(d)) {
    set.udf = set.udf || std::memcmp(d + kIdentifier, "NSR0", 4) == 0;
    set.blocks++;
  }
  set.blocks++;
  return set;
}

// A window of blocks read from elsewhere.
struct Moved {
  uint64_t at = 0, size = 0;  // bytes, where it is served
  uint64_t from = 0;          // bytes, where it is read
};

class SessionSource : public ImageSource {
  std::shared_ptr<const ImageSource> _blocks;
  std::vector<Moved> _moved;  // by at, apart
  uint64_t _size;

  // The stretch of [offset, offset + count) that reads alike: inside one
  // window or outside all.
  size_t Stretch(uint64_t offset, size_t count, uint64_t *from) const {
    uint64_t until = _size;
    for (const Moved &m : _moved) {
      if (offset < m.at) {
        until = m.at;
        break;
      }
      if (offset < m.at + m.size) {
        *from = offset - m.at + m.from;
        return (size_t)std::min<uint64_t>(count, m.at + m.size - offset);
      }
    }
    *from = offset;
    return (size_t)std::min<uint64_t>(count, until - offset);
  }

 public:
  SessionSource(std::shared_ptr<const ImageSource> blocks, std::vector<Moved> moved, uint64_t size)
      : _blocks(std::move(blocks)), _moved(std::move(moved)), _size(size) {}
  uint64_t Size() const override { return _size; }
  int64_t ReadAt(uint64_t offset, void *buffer, size_t count) const override { return Read(offset, buffer, count, nullptr); }
  int64_t ReadChecked(uint64_t offset, void *buffer, size_t count, int64_t *damaged) const override {
    *damaged = -1;
    return Read(offset, buffer, count, damaged);
  }
  bool HoldsForm2() const override { return _blocks->HoldsForm2(); }
  int64_t ReadPayload(uint32_t block, uint64_t offset, void *buffer, size_t count, int64_t *damaged) const override {
    return _blocks->ReadPayload(block, offset, buffer, count, damaged);
  }

 private:
  // damaged null: unchecked, as the blocks' ReadAt.
  int64_t Read(uint64_t offset, void *buffer, size_t count, int64_t *damaged) const {
    uint8_t *out = static_cast<uint8_t *>(buffer);
    size_t done = 0;
    while (done < count && offset + done < _size) {
      uint64_t from = 0;
      const size_t n = Stretch(offset + done, count - done, &from);
      int64_t bad = -1;
      const int64_t got = damaged ? _blocks->ReadChecked(from, out + done, n, &bad) : _blocks->ReadAt(from, out + done, n);
      if (damaged && bad >= 0 && *damaged < 0)
        *damaged = bad;
      if (got < 0)
        return done > 0 ? (int64_t)done : -1;
      done += (size_t)got;
      if ((size_t)got < n)
        break;
    }
    return (int64_t)done;
  }
};

}  // namespace

uint64_t CopiedTrackStart(const ImageSource &blocks) {
  // The root directory comes early in a volume: only the first blocks
  // after the descriptors are looked at.
  const uint64_t kLookedAt = 64;
  uint8_t d[kUserSize];
  if (!blocks.ReadExactAt((uint64_t)kDescriptorBlock * kUserSize, d, sizeof d) || !IsPrimary(d))
    return 0;
  const uint64_t root = GetLe32(d + kRootRecord + kRecordExtent);
  const uint64_t total = blocks.Size() / kUserSize;
  if (root < total)
    return 0;
  for (uint64_t b = kDescriptorBlock + 1; b < total && b < kLookedAt; b++) {
    if (!blocks.ReadExactAt(b * kUserSize, d, sizeof d))
      return 0;
    if (d[kRecordLength] >= kRecordMinLength && d[kRecordIdLength] == 1 && d[kRecordId] == 0 &&
        GetLe32(d + kRecordExtent) == root)
      return root - b;
  }
  return 0;
}

bool VolumeStartsAt(const ImageSource &blocks, uint64_t start) {
  uint8_t d[kUserSize];
  return blocks.ReadExactAt((start + kDescriptorBlock) * kUserSize, d, sizeof d) && IsDescriptor(d);
}

std::vector<FoundSession> ScanSessions(const ImageSource &blocks) {
  std::vector<FoundSession> starts{FoundSession()};
  const uint64_t total = blocks.Size() / kUserSize;
  std::vector<uint8_t> chunk(kScanBlocks * kUserSize);
  // Each session found starts past the end of the one before, so the
  // walk ends.
  for (;;) {
    const uint64_t start = starts.back().start;
    uint8_t d[kUserSize];
    if (!blocks.ReadExactAt((start + kDescriptorBlock) * kUserSize, d, sizeof d) || !IsPrimary(d))
      break;
    // A later session's volume space counts from block 0, a first one's
    // from its start alike.
    const uint64_t space = GetLe32(d + kVolumeSpaceSize);
    // A volume that ends where it starts leaves nothing to look past.
    const uint64_t end = space > start ? space : start + space;
    if (end <= start)
      break;
    starts.back().end = end;
    uint64_t found = 0;
    for (uint64_t b = end + kDescriptorBlock; b < total && b < end + kSessionReach && found == 0;) {
      const size_t n = (size_t)std::min<uint64_t>(kScanBlocks, total - b);
      if (!blocks.ReadExactAt(b * kUserSize, chunk.data(), n * kUserSize))
        break;
      for (size_t i = 0; i < n && found == 0; i++)
        if (IsPrimary(chunk.data() + i * kUserSize))
          found = b + i;
      b += n;
    }
    if (found == 0 || found - kDescriptorBlock > UINT32_MAX)
      break;
    FoundSession next;
    next.start = found - kDescriptorBlock;
    starts.push_back(next);
  }
  return starts;
}

std::shared_ptr<ImageSource> SessionAt(std::shared_ptr<const ImageSource> blocks, uint32_t start, uint64_t end) {
  const uint64_t total = blocks->Size();
  const uint64_t size = end == 0 ? total : std::min(total, end * kUserSize);
  std::vector<Moved> moved;
  if (start != 0) {
    const DescriptorSet set = SetAt(*blocks, start);
    const uint64_t shift = (uint64_t)start * kUserSize;
    moved.push_back(Moved{(uint64_t)kDescriptorBlock * kUserSize, (uint64_t)set.blocks * kUserSize,
                          (uint64_t)kDescriptorBlock * kUserSize + shift});
    // ECMA-167 3/8.4.2.1: the first anchor stands at block 256 of the
    // volume's space.
    const uint64_t anchor = (uint64_t)kUdfAnchorBlock * kUserSize;
    if (set.udf && kDescriptorBlock + set.blocks <= kUdfAnchorBlock)
      moved.push_back(Moved{anchor, kUserSize, anchor + shift});
  }
  return std::make_shared<SessionSource>(std::move(blocks), std::move(moved), size);
}

}  // namespace source
