/*
 * Turns the parsed El Torito catalog into the view's plain BootEntry records, and serves the bytes
 * of one boot image on request. Both functions read through ImageSource at a block number times
 * the block size. The start block and size that the first stores in an entry are what bound the
 * second's reads.
 */
#include "BootCatalog.h"

#include "../Iso/ElTorito.h"
#include "../Iso/IsoLayout.h"

namespace disc {

using namespace NArchive::NIso;

void ReadBootEntries(const ImageSource &source, uint32_t catalogBlock, std::vector<BootEntry> &entries,
                     std::string &reason) {
  entries.clear();
  reason.clear();
  CReadImageBytes read = [&source](UInt32 block, UInt32 offset, UInt32 length, Byte *out) {
    // Widened before the product: block 0x200000 times 2048 is 4 GiB, which would wrap to 0 in 32
    // bits.
    return source.ReadExactAt((uint64_t)block * NLayout::kBlockSize + offset, out, length);
  };
  CBootCatalog catalog;
  const FailReason r = ReadBootCatalog(catalogBlock, read, source.Size(), catalog);
  if (r != FailReason::None) {
    reason = std::string("El Torito: ") + FailReasonText(r);
    return;
  }
  for (const CBootCatalogEntry &c : catalog.Entries) {
    BootEntry e;
    e.index = (unsigned)entries.size();
    e.section = c.Section;
    e.platform = c.Platform;
    e.bootable = c.Bootable;
    e.emulation = c.Emulation;
    e.loadSegment = c.LoadSegment;
    e.systemType = c.SystemType;
    e.sectorCount = c.SectorCount;
    e.loadBlock = c.LoadRba;
    e.size = c.ImageSize;
    entries.push_back(e);
  }
}

int64_t ReadBootImage(const ImageSource &source, const BootEntry &entry, uint64_t offset, void *buffer,
                      size_t count) {
  if (offset >= entry.size)
    return 0;
  // The subtraction cannot wrap, as offset is below size here. With size 5000 and offset 4096, a
  // count of 4096 becomes 904.
  if (count > entry.size - offset)
    count = (size_t)(entry.size - offset);
  // The catalog's reader cut the size at the image's end.
  return source.ReadExactAt((uint64_t)entry.loadBlock * NLayout::kBlockSize + offset, buffer, count)
             ? (int64_t)count
             : -1;
}

}  // namespace disc
