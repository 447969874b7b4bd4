// El Torito: the validation entry and initial entry of the boot catalog,
// and the boot image they locate.
#include <cstring>

#include "../common/ByteOrder.h"
#include "IsoReader.h"

namespace NArchive {
namespace NIso {

using namespace NLayout;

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

void CVolumeReader::ReadBootCatalog() {
  UInt32 block;
  if (!GetBootCatalogBlock(block))
    return;
  SeekToBlock(block);

  if (ReadByte() != kBcHeaderIdValidation)
    return;
  ReadByte();  // platform ID
  if (ReadUInt16Le() != 0)
    throw kReadFailure;
  Skip(kBcChecksum - kBcIdString);
  ReadUInt16Le();  // checksum, not verified
  if (ReadByte() != kBcKeyByte55 || ReadByte() != kBcKeyByteAA)
    throw kReadFailure;

  const Byte indicator = ReadByte();
  if (indicator != kBcBootable && indicator != kBcNotBootable)
    return;
  CBootInitialEntry entry;
  entry.Bootable = indicator == kBcBootable;
  entry.MediaType = ReadByte();
  entry.LoadSegment = ReadUInt16Le();
  entry.SystemType = ReadByte();
  if (ReadByte() != 0)
    throw kReadFailure;
  entry.SectorCount = ReadUInt16Le();
  entry.LoadRba = ReadUInt32Le();
  if (ReadByte() != 0)
    throw kReadFailure;
  BootCatalogEntries.Add(entry);
}

UInt64 CVolumeReader::GetBootImageSize(const CBootInitialEntry &e) const {
  UInt64 size;
  switch (e.MediaType) {
    case kMedia12Floppy: size = kMedia12FloppySize; break;
    case kMedia144Floppy: size = kMedia144FloppySize; break;
    case kMedia288Floppy: size = kMedia288FloppySize; break;
    default: size = e.GetSize(); break;
  }
  const UInt64 start = (UInt64)e.LoadRba * BlockSize;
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
  SeekToBlock(entry.LoadRba);
  if (!buffer)
    return (Int32)size;
  std::memset(buffer, 0, (size_t)size);
  ReadBytes(buffer, (size_t)size);
  return (Int32)size;
}

}  // namespace NIso
}  // namespace NArchive
