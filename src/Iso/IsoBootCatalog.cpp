// El Torito: the validation entry and initial entry of the boot catalog,
// and the boot image they locate.
#include <cstring>

#include "../common/ByteOrder.h"
#include "../stream/StreamUtils.h"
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
  RETURN_IF_FAILED(SeekToBlock(block));
  RETURN_IF_FAILED(ReadBlock(_block));
  const Byte *c = _block;
  // The platform ID, the ID string and the checksum are not looked at.
  if (c[kValHeaderId] != kValHeaderIdValue)
    return FailReason::None;
  if (GetLe16(c + kValReserved) != 0 || c[kValKey55] != kKeyByte55 || c[kValKeyAA] != kKeyByteAA)
    return FailReason::BadBootCatalog;

  // The initial entry follows the validation entry; in it the bytes from
  // the selection criteria's place on are unused.
  const Byte *e = c + kEntrySize;
  const Byte indicator = e[kEntBootIndicator];
  if (indicator != kBootable && indicator != kNotBootable)
    return FailReason::None;
  if (e[kEntUnused] != 0 || e[kEntSelectionCriteria] != 0)
    return FailReason::BadBootCatalog;
  CBootInitialEntry entry;
  entry.Bootable = indicator == kBootable;
  entry.MediaType = e[kEntMediaType];
  entry.LoadSegment = GetLe16(e + kEntLoadSegment);
  entry.SystemType = e[kEntSystemType];
  entry.SectorCount = GetLe16(e + kEntSectorCount);
  entry.LoadRba = GetLe32(e + kEntLoadRba);
  BootCatalogEntries.Add(entry);
  return FailReason::None;
}

UInt64 CVolumeReader::GetBootImageSize(const CBootInitialEntry &e) const {
  UInt64 size;
  switch (e.MediaType) {
    case kEmulation12Floppy: size = kFloppy12Size; break;
    case kEmulation144Floppy: size = kFloppy144Size; break;
    case kEmulation288Floppy: size = kFloppy288Size; break;
    default: size = e.GetSize(); break;
  }
  const UInt64 start = (UInt64)e.LoadRba * kBlockSize;
  if (start < ImageSize && ImageSize - start < size)
    size = ImageSize - start;
  return size;
}

UInt64 CVolumeReader::GetBootEntryImageSize(unsigned n) const {
  return n < BootCatalogEntries.Size() ? GetBootImageSize(BootCatalogEntries[n]) : 0;
}

Int32 CVolumeReader::ReadBootImage(Byte *buffer, UInt64 &size) {
  if (!BootRecordSeen || BootCatalogEntries.IsEmpty())
    return 0;
  const CBootInitialEntry &entry = BootCatalogEntries[0];
  size = GetBootImageSize(entry);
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
