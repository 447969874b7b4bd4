// The parsers beside the ISO reader on any bytes taken as an image: Rock
// Ridge on every record of the primary tree (found without the reader),
// the whole El Torito catalog, and every zisofs file read through.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <set>

#include "Iso/ElTorito.h"
#include "Iso/RockRidge.h"
#include "disc/Zisofs.h"
#include "support/IsoRecordWalk.h"

using namespace NArchive::NIso;

namespace {

const unsigned kMaxDepth = 10;
const unsigned kMaxRecords = 20000;

struct Walk {
  iso_test::RawIso iso;
  CReadImageBytes read;
  CSuspBudget budget;
  unsigned skip = 0, records = 0;
  std::set<uint32_t> extents;

  void Zisofs(const iso_test::RawRecord &r) {
    const uint64_t start = (uint64_t)r.extent * 2048;
    if (start > iso.bytes.size() || r.length > iso.bytes.size() - start)
      return;
    const disc::ReadCompressedBytes file = [&](uint64_t offset, void *out, size_t count) {
      if (offset > r.length || count > r.length - offset)
        __builtin_trap();  // the decoder read outside the file
      std::memcpy(out, &iso.bytes[start + offset], count);
      return true;
    };
    disc::ZisofsFile z;
    if (disc::OpenZisofs(file, r.length, z) != FailReason::None)
      return;
    static uint8_t buffer[300000];
    size_t copied = 0;
    disc::ReadZisofs(z, file, 0, buffer, sizeof buffer, &copied);
    disc::ReadZisofs(z, file, z.size / 2, buffer, 1000, &copied);
  }

  void Directory(const iso_test::RawRecord &dir, unsigned depth) {
    if (depth > kMaxDepth || !extents.insert(dir.extent).second)
      return;
    for (const iso_test::RawRecord &r : iso.Records(dir)) {
      if (++records > kMaxRecords)
        return;
      if (r.systemUse.size() < skip)
        continue;
      CRockRidgeFields f;
      if (ParseSystemUse(r.systemUse.data() + skip, r.systemUse.size() - skip, read, iso.bytes.size(), f,
                         &budget) != FailReason::None)
        continue;
      if (f.HasZf)
        Zisofs(r);
      if (r.IsDir() && !(r.id.size() == 1 && r.id[0] <= 1))
        Directory(r, depth + 1);
    }
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  Walk w;
  w.iso.bytes.assign(data, data + size);
  w.read = [&w](UInt32 block, UInt32 offset, UInt32 length, Byte *out) {
    const uint64_t start = (uint64_t)block * 2048 + offset;
    if (start > w.iso.bytes.size() || length > w.iso.bytes.size() - start)
      __builtin_trap();  // a parser read outside the image it was given
    std::memcpy(out, &w.iso.bytes[start], length);
    return true;
  };
  w.budget.Remaining = size;

  const iso_test::RawRecord root = w.iso.Root();
  const std::vector<iso_test::RawRecord> self = w.iso.Records(root);
  if (!self.empty()) {
    CRockRidgeDetection d;
    DetectRockRidge(self[0].systemUse.data(), self[0].systemUse.size(), w.read, size, d);
    w.skip = d.SkipLength;
    w.Directory(root, 0);
  }

  // El Torito from every boot record of the descriptor set.
  for (size_t block = 16; block < 64 && (block + 1) * 2048 <= size; block++) {
    const uint8_t *vd = data + block * 2048;
    if (vd[0] == 255 || std::memcmp(vd + 1, "CD001", 5) != 0)
      break;
    if (vd[0] == 0) {
      CBootCatalog c;
      const uint32_t catalog = (uint32_t)vd[71] | vd[72] << 8 | vd[73] << 16 | (uint32_t)vd[74] << 24;
      ReadBootCatalog(catalog, w.read, size, c);
      for (const CBootCatalogEntry &e : c.Entries)
        if (e.ImageSize != 0 && ((uint64_t)e.LoadRba * 2048 + e.ImageSize > size))
          __builtin_trap();  // a boot image's size runs past the image
    }
  }
  return 0;
}
