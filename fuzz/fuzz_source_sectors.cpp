// The sector layer on arbitrary bytes: a bare image sniffed, its sessions
// scanned and its blocks, Form 2 payloads and damage read; and a layout
// made from the input's first bytes (formats, strides, addresses, lengths
// and offsets of a few tracks) read over the rest, audio tracks as WAV.
#include <cstdlib>
#include <cstring>
#include <vector>

#include "source/AudioWav.h"
#include "source/BareSniff.h"
#include "source/BlockSource.h"
#include "source/DiscOpen.h"
#include "source/VolumeSessions.h"

namespace {

void ReadAround(const source::ImageSource &s) {
  static std::vector<uint8_t> buffer(70000);
  const uint64_t size = s.Size();
  for (uint64_t at : {(uint64_t)0, (uint64_t)16 * 2048, size / 2, size > 5000 ? size - 5000 : 0}) {
    int64_t damaged = -1;
    const int64_t n = s.ReadChecked(at, buffer.data(), buffer.size(), &damaged);
    if (n > (int64_t)buffer.size())
      std::abort();
    if (s.ReadPayload((uint32_t)(at / 2048), 1000, buffer.data(), 5000, &damaged) > 5000)
      std::abort();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  if (size < 1)
    return 0;
  std::shared_ptr<const source::ImageSource> bytes = source::MemorySource(data + 1, size - 1);
  if (data[0] & 1) {
    source::OpenedDisc d;
    std::string reason;
    source::Selection sel;
    sel.session = data[0] >> 5;
    if (source::OpenDiscBytes(bytes, sel, &d, &reason) == source::DiscStatus::Ok && d.blocks)
      ReadAround(*d.blocks);
    return 0;
  }
  // Up to four tracks of 12 bytes each from the start of the input.
  source::DiscLayout layout;
  layout.container = "fuzz";
  layout.files = {"f"};
  const size_t tracks = std::min<size_t>((size - 1) / 12, 4);
  for (size_t i = 0; i < tracks; i++) {
    const uint8_t *p = data + 1 + i * 12;
    source::Track t;
    t.number = (unsigned)i + 1;
    t.session = 1 + (p[0] & 3);
    t.kind = (source::TrackKind)(p[0] >> 2 & 3);
    t.format = (source::SectorFormat)(p[1] % 5);
    t.byteSwapped = p[1] & 0x80;
    const uint32_t strides[] = {2048, 2352, 2336, 2324, 2448, 2368, 1, 4096};
    t.stride = strides[p[2] & 7];
    t.start = (int32_t)((uint32_t)p[3] << 16 | (uint32_t)p[4] << 8 | p[5]) - 300;
    t.length = (uint32_t)p[6] << 24 | (uint32_t)p[7] << 8 | p[8];
    t.pregap = p[9];
    t.offset = (uint64_t)p[10] << 8 | p[11];
    layout.tracks.push_back(t);
  }
  source::OpenedDisc d;
  std::string reason;
  if (source::OpenLayout(layout, {bytes}, source::Selection(), &d, &reason) == source::DiscStatus::Ok && d.blocks)
    ReadAround(*d.blocks);
  std::vector<uint8_t> wav(9000);
  for (const source::Track &t : layout.tracks)
    if (source::ReadWav(t, *bytes, source::WavSize(t) / 2, wav.data(), wav.size()) > (int64_t)wav.size())
      std::abort();
  return 0;
}
