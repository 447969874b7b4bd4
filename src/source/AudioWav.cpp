#include "AudioWav.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "../common/ByteOrder.h"
#include "SectorLayout.h"

namespace source {

namespace {

// The canonical PCM header's fields (RIFF/WAVE, format 1).
const uint16_t kPcm = 1;
const uint16_t kChannels = 2;
const uint32_t kRate = 44100;
const uint16_t kBits = 16;
const uint16_t kAlign = kChannels * kBits / 8;
// The RIFF size field holds 32 bits: a CD track stays far below.
const uint64_t kMostData = 0xFFFFFFFFull - 36;

uint64_t Sectors(const Track &t) { return t.length > t.pregap ? t.length - t.pregap : 0; }

uint64_t DataSize(const Track &t) { return std::min<uint64_t>(Sectors(t) * sector::kRawSize, kMostData); }

void Header(uint8_t *h, uint32_t data) {
  std::memcpy(h, "RIFF", 4);
  SetLe32(h + 4, 36 + data);
  std::memcpy(h + 8, "WAVEfmt ", 8);
  SetLe32(h + 16, 16);
  SetLe16(h + 20, kPcm);
  SetLe16(h + 22, kChannels);
  SetLe32(h + 24, kRate);
  SetLe32(h + 28, kRate * kAlign);
  SetLe16(h + 32, kAlign);
  SetLe16(h + 34, kBits);
  std::memcpy(h + 36, "data", 4);
  SetLe32(h + 40, data);
}

// Big-endian samples to little-endian: bytes of one pair trade places. A
// pair the read cuts takes its other byte from the file.
void SwapPairs(const Track &t, const ImageSource &file, uint64_t pos, uint8_t *p, size_t n) {
  auto storedByte = [&](uint64_t at) {
    uint8_t b = 0;
    const uint64_t index = at / sector::kRawSize;
    if (!file.ReadExactAt(t.offset + (t.pregap + index) * t.stride + at % sector::kRawSize, &b, 1))
      b = 0;
    return b;
  };
  size_t i = 0;
  if (pos & 1) {
    p[0] = storedByte(pos - 1);
    i = 1;
  }
  for (; i + 1 < n; i += 2)
    std::swap(p[i], p[i + 1]);
  if (i < n)
    p[i] = storedByte(pos + i + 1);
}

}  // namespace

uint64_t WavSize(const Track &track) {
  if (track.kind != TrackKind::Audio)
    return 0;
  return kWavHeaderSize + DataSize(track);
}

int64_t ReadWav(const Track &t, const ImageSource &file, uint64_t offset, void *buffer, size_t count) {
  const uint64_t size = WavSize(t);
  if (size == 0)
    return -1;
  if (offset >= size)
    return 0;
  count = (size_t)std::min<uint64_t>(count, size - offset);
  uint8_t *out = static_cast<uint8_t *>(buffer);
  size_t done = 0;
  if (offset < kWavHeaderSize) {
    uint8_t h[kWavHeaderSize];
    Header(h, (uint32_t)DataSize(t));
    done = (size_t)std::min<uint64_t>(count, kWavHeaderSize - offset);
    std::memcpy(out, h + offset, done);
  }
  const uint32_t raw = sector::kRawSize;
  const uint64_t first = (uint64_t)t.pregap;  // INDEX 01, in sectors of the track
  while (done < count) {
    const uint64_t pos = offset + done - kWavHeaderSize;  // in the samples
    const uint64_t index = pos / raw, within = pos % raw;
    // Sectors side by side when nothing follows them; one at a time past
    // subchannel bytes.
    size_t n = t.stride == raw ? count - done : (size_t)std::min<uint64_t>(count - done, raw - within);
    const uint64_t at = t.offset + (first + index) * t.stride + within;
    const int64_t got = file.ReadAt(at, out + done, n);
    if (got < 0)
      return done > 0 ? (int64_t)done : -1;
    if (t.byteSwapped && got > 0)
      SwapPairs(t, file, pos, out + done, (size_t)got);
    done += (size_t)got;
    if ((size_t)got < n)
      break;
  }
  return (int64_t)done;
}

}  // namespace source
