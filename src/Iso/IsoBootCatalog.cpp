// El Torito: the validation entry and initial entry of the boot catalog,
// and the boot image they locate.
#include <cstring>

#include "IsoReader.h"

namespace NArchive {
namespace NIso {

using namespace NLayout;

void CVolumeReader::ReadBootCatalog() {
  if (!BootRecordSeen)
    return;
  Byte elTorito[sizeof BootRecord.BootSystemId] = {};
  std::memcpy(elTorito, kElToritoSystemId, sizeof kElToritoSystemId - 1);
  if (std::memcmp(BootRecord.BootSystemId, elTorito, sizeof elTorito) != 0)
    return;
  const Byte *use = BootRecord.BootSystemUse;
  SeekToBlock((UInt32)use[0] | (UInt32)use[1] << 8 | (UInt32)use[2] << 16 | (UInt32)use[3] << 24);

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
