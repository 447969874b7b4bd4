// El Torito for the exports: the initial entry of the boot catalog, as the
// whole-catalog parse (ElTorito.h) gives it under the exports' rules, and
// the boot image it locates.
#include <cstring>

#include "../common/ByteOrder.h"
#include "../stream/StreamUtils.h"
#include "ElTorito.h"
#include "ElToritoLayout.h"
#include "IsoReader.h"

namespace NArchive {
namespace NIso {

using namespace NLayout;
using namespace NElTorito;

bool CVolumeReader::GetBootCatalogBlock(UInt32 &block) const {
  if (!BootRecordSeen)
    return false;
  Byte elTorito[sizeof BootRecord.BootSystemId] = {};
  std::memcpy(elTorito, kElToritoSystemId, sizeof kElToritoSystemId - 1);
  if (std::memcmp(BootRecord.BootSystemId, elTorito, sizeof elTorito) != 0)
    return false;
  block = GetLe32(BootRecord.BootSystemUse);
  return true;
}

FailReason CVolumeReader::ReadBootCatalog() {
  UInt32 block;
  if (!GetBootCatalogBlock(block))
    return FailReason::None;
  // Through the stream, as the rest of Open reads; a short read is the
  // image's end.
  FailReason readFailure = FailReason::None;
  const CReadImageBytes read = [this, &readFailure](UInt32 b, UInt32 offset, UInt32 length, Byte *out) {
    size_t size = length;
    if (Stream->Seek((Int64)((UInt64)b * kBlockSize + offset), NPlatform::kFileBegin, nullptr) != S_OK ||
        ReadUpTo(Stream, out, &size) != S_OK)
      readFailure = FailReason::ReadError;
    else if (size != length)
      readFailure = FailReason::Truncated;
    return readFailure == FailReason::None;
  };
  // The exports' entry is the initial entry of the whole-catalog parse,
  // under the rules they have always kept.
  CBootCatalog catalog;
  const FailReason r = NIso::ReadBootCatalog(block, read, ImageSize, catalog, CCatalogRules::Exports());
  if (r != FailReason::None)
    return r == FailReason::ReadError && readFailure != FailReason::None ? readFailure : r;
  for (const CBootCatalogEntry &e : catalog.Entries) {
    CBootInitialEntry entry;
    entry.Bootable = e.Bootable;
    entry.MediaType = e.MediaType;
    entry.LoadSegment = e.LoadSegment;
    entry.SystemType = e.SystemType;
    entry.SectorCount = e.SectorCount;
    entry.LoadRba = e.LoadRba;
    BootCatalogEntries.Add(entry);
  }
  return FailReason::None;
}

UInt64 CVolumeReader::BootImageSize(const CBootInitialEntry &e) const {
  // Measured against the image as it is now, not as it was at Open.
  return SectorCountImageSize(e.MediaType, e.SectorCount, e.LoadRba, ImageSize);
}

UInt64 CVolumeReader::GetBootEntryImageSize(unsigned n) const {
  return n < BootCatalogEntries.Size() ? BootImageSize(BootCatalogEntries[n]) : 0;
}

Int32 CVolumeReader::ReadBootImage(Byte *buffer, UInt64 &size) {
  if (!BootRecordSeen || BootCatalogEntries.IsEmpty())
    return 0;
  const CBootInitialEntry &entry = BootCatalogEntries[0];
  size = BootImageSize(entry);
  if (!buffer)
    return (Int32)size;
  if (Stream->Seek((Int64)((UInt64)entry.LoadRba * kBlockSize), NPlatform::kFileBegin, nullptr) != S_OK)
    return -1;
  // Whole blocks only, as the image holds them: a last block that the
  // image cuts short is a failure, as it is while opening.
  std::memset(buffer, 0, (size_t)size);
  size_t whole = (size_t)(size - size % kBlockSize);
  if (ReadUpTo(Stream, buffer, &whole) != S_OK || whole != size - size % kBlockSize)
    return -1;
  if (size % kBlockSize != 0) {
    size_t last = kBlockSize;
    if (ReadUpTo(Stream, _block, &last) != S_OK || last != kBlockSize)
      return -1;
    std::memcpy(buffer + whole, _block, (size_t)(size % kBlockSize));
  }
  return (Int32)size;
}

}  // namespace NIso
}  // namespace NArchive
