#include "BlockSource.h"

#include <algorithm>
#include <cstring>
#include <functional>
#include <thread>

#include "SectorDecode.h"
#include "SectorLayout.h"

namespace source {

using sector::kForm2UserSize;
using sector::kUserSize;

bool IsDataTrack(const Track &track) {
  return track.kind != TrackKind::Audio && track.format != SectorFormat::Audio2352 && track.length > 0;
}

namespace {

// Stored sectors read at once: big enough that a raw image streams, small
// enough to sit on each reading thread.
const size_t kChunkSectors = 128;
// Reads of checked sectors longer than two of these go in parts, at most
// this many at once.
const size_t kSplitBytes = 1 << 20;
const size_t kMostParts = 4;

class BlockSource : public ImageSource {
  std::vector<Track> _tracks;  // data tracks, by start
  std::vector<std::shared_ptr<const ImageSource>> _files;
  uint64_t _blocks = 0;
  bool _raw = false;

  // The track holding block, or the one after the gap it lies in (null
  // past the last).
  const Track *TrackAt(int64_t block, bool *inside) const {
    for (const Track &t : _tracks) {
      if (block < t.start) {
        *inside = false;
        return &t;
      }
      if (block < (int64_t)t.start + t.length) {
        *inside = true;
        return &t;
      }
    }
    *inside = false;
    return nullptr;
  }

  // Reads the stored sectors [first, first + n) of track into the chunk;
  // the whole sectors read.
  size_t ReadStored(const Track &t, int64_t first, size_t n, std::vector<uint8_t> &chunk) const {
    const uint64_t at = t.offset + (uint64_t)(first - t.start) * t.stride;
    chunk.resize(n * t.stride);
    const int64_t got = _files[t.file]->ReadAt(at, chunk.data(), chunk.size());
    if (got <= 0)
      return 0;
    return (size_t)got / t.stride;
  }

  static std::vector<uint8_t> &Chunk() {
    thread_local std::vector<uint8_t> chunk;
    return chunk;
  }

  // Bytes of one track's sectors from block on, `within` bytes into them,
  // each sector giving `per` bytes (2048 of its data, or 2324 of Form 2
  // payload).
  int64_t ReadTrack(const Track &t, int64_t block, uint64_t within, uint8_t *out, size_t count, uint32_t per,
                    int64_t *damaged) const {
    const bool verify = damaged != nullptr;
    if (t.format == SectorFormat::Cooked2048 && t.stride == kUserSize && per == kUserSize) {
      const uint64_t at = t.offset + (uint64_t)(block - t.start) * kUserSize + within;
      const uint64_t left = ((uint64_t)t.start + t.length - block) * kUserSize - within;
      return _files[t.file]->ReadAt(at, out, (size_t)std::min<uint64_t>(count, left));
    }
    std::vector<uint8_t> &chunk = Chunk();
    size_t done = 0;
    block += (int64_t)(within / per);
    within %= per;
    while (done < count && block < (int64_t)t.start + t.length) {
      const size_t want = std::min<uint64_t>({(count - done + within + per - 1) / per, kChunkSectors,
                                              (uint64_t)((int64_t)t.start + t.length - block)});
      const size_t got = ReadStored(t, block, want, chunk);
      if (got == 0)
        break;
      for (size_t i = 0; i < got && done < count; i++, block++) {
        const uint8_t *s = chunk.data() + i * t.stride;
        const SectorData d = DecodeSector(s, t.format, t.kind, (int32_t)block, verify);
        if (d.damage != SectorDamage::None && verify && *damaged < 0)
          *damaged = block;
        const size_t n = std::min<size_t>(per - within, count - done);
        // A sector without data (mode 0), or Form 2 payload bytes that run
        // past a 2048-byte sector's stored size, read as zeros.
        const uint32_t stored = FormatSize(t.format);
        const size_t have = d.user + within < stored ? std::min<size_t>(n, stored - d.user - within) : 0;
        if (d.size == 0) {
          std::memset(out + done, 0, n);
        } else {
          std::memcpy(out + done, s + d.user + within, have);
          std::memset(out + done + have, 0, n - have);
        }
        done += n;
        within = 0;
      }
      if (got < want)
        break;
    }
    return (int64_t)done;
  }

  // damaged null: no sector is checked.
  // A long read of checked raw sectors in parts side by side, each on a
  // thread of its own but the first: the check is most of its cost.
  int64_t ReadSplit(uint64_t offset, uint8_t *out, size_t count, int64_t *damaged) const {
    const size_t parts = std::min<size_t>(kMostParts, count / kSplitBytes);
    const size_t each = count / parts / kUserSize * kUserSize;
    struct Part {
      size_t at, size;
      int64_t got = 0, damaged = -1;
    };
    std::vector<Part> part(parts);
    for (size_t i = 0; i < parts; i++) {
      part[i].at = i * each;
      part[i].size = i + 1 < parts ? each : count - i * each;
    }
    auto run = [&](Part &p) {
      const uint64_t o = offset + p.at;
      p.got = Read(o / kUserSize, o % kUserSize, out + p.at, p.size, kUserSize, _blocks, &p.damaged);
    };
    std::vector<std::thread> threads;
    for (size_t i = 1; i < parts; i++)
      threads.emplace_back(run, std::ref(part[i]));
    run(part[0]);
    for (std::thread &t : threads)
      t.join();
    // The parts count up to the first that came back short.
    int64_t done = 0;
    *damaged = -1;
    for (const Part &p : part) {
      if (p.damaged >= 0 && *damaged < 0)
        *damaged = p.damaged;
      if (p.got < 0)
        return done > 0 ? done : -1;
      done += p.got;
      if ((size_t)p.got < p.size)
        break;
    }
    return done;
  }

  int64_t Read(uint64_t block, uint64_t within, void *buffer, size_t count, uint32_t per, uint64_t end,
               int64_t *damaged) const {
    if (damaged)
      *damaged = -1;
    uint8_t *out = static_cast<uint8_t *>(buffer);
    size_t done = 0;
    while (done < count && block < end) {
      bool inside = false;
      const Track *t = TrackAt((int64_t)block, &inside);
      if (!inside) {
        // A gap: zeros up to the next track, or to the end.
        const uint64_t next = t ? (uint64_t)t->start : end;
        const size_t n = (size_t)std::min<uint64_t>(count - done, (next - block) * per - within);
        std::memset(out + done, 0, n);
        done += n;
        block += (within + n) / per;
        within = (within + n) % per;
        continue;
      }
      const int64_t n = ReadTrack(*t, (int64_t)block, within, out + done, count - done, per, damaged);
      if (n < 0)
        return done > 0 ? (int64_t)done : -1;
      done += (size_t)n;
      const uint64_t trackEnd = (uint64_t)t->start + t->length;
      const uint64_t reached = block * per + within + (uint64_t)n;
      if (reached < trackEnd * per)
        break;  // the track's file ended early
      block = trackEnd;
      within = 0;
    }
    return (int64_t)done;
  }

 public:
  BlockSource(const DiscLayout &layout, std::vector<std::shared_ptr<const ImageSource>> files)
      : _files(std::move(files)) {
    for (const Track &t : layout.tracks) {
      // Blocks before LBA 0 (a stored track 1 pregap) have no place in
      // the block space: the track starts at block 0 without them.
      // A stride shorter than the sector would read one sector's parts
      // from the next, and one longer than sector and subchannel would
      // have the chunk sized by the layout: no layout that says so is
      // served.
      if (!IsDataTrack(t) || t.file >= _files.size() || (int64_t)t.start + t.length <= 0 ||
          t.stride < FormatSize(t.format) || t.stride > FormatSize(t.format) + sector::kSubchannelSize)
        continue;
      Track served = t;
      if (served.start < 0) {
        const uint32_t skip = (uint32_t)-served.start;
        served.offset += (uint64_t)skip * served.stride;
        served.length -= skip;
        served.start = 0;
      }
      _tracks.push_back(served);
      _raw = _raw || served.format != SectorFormat::Cooked2048;
    }
    std::sort(_tracks.begin(), _tracks.end(), [](const Track &a, const Track &b) { return a.start < b.start; });
    for (const Track &t : _tracks)
      _blocks = std::max<uint64_t>(_blocks, (uint64_t)t.start + t.length);
  }

  uint64_t Size() const override { return _blocks * kUserSize; }
  // The readers' reads of the volume's structures go unchecked: only
  // reads of file data report damage, and they check.
  int64_t ReadAt(uint64_t offset, void *buffer, size_t count) const override {
    return Read(offset / kUserSize, offset % kUserSize, buffer, count, kUserSize, _blocks, nullptr);
  }
  int64_t ReadChecked(uint64_t offset, void *buffer, size_t count, int64_t *damaged) const override {
    if (!_raw || count < 2 * kSplitBytes)
      return Read(offset / kUserSize, offset % kUserSize, buffer, count, kUserSize, _blocks, damaged);
    return ReadSplit(offset, static_cast<uint8_t *>(buffer), count, damaged);
  }
  bool HoldsForm2() const override { return _raw; }
  int64_t ReadPayload(uint32_t block, uint64_t offset, void *buffer, size_t count, int64_t *damaged) const override {
    *damaged = -1;
    if (!_raw)
      return -1;
    return Read((uint64_t)block + offset / kForm2UserSize, offset % kForm2UserSize, buffer, count, kForm2UserSize,
                _blocks, damaged);
  }
};

}  // namespace

std::shared_ptr<ImageSource> NewBlockSource(const DiscLayout &layout,
                                            std::vector<std::shared_ptr<const ImageSource>> files) {
  return std::make_shared<BlockSource>(layout, std::move(files));
}

}  // namespace source
