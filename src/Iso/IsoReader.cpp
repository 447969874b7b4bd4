// Opening a volume: the descriptor set and the choice of main descriptor.
#include "IsoReader.h"

#include <cstring>

namespace NArchive {
namespace NIso {

using namespace NLayout;

HRESULT CVolumeReader::Open(IInStream *stream, const COpenOptions &options) {
  Stream = stream;
  UInt64 start = 0;
  RINOK(Stream->Seek(0, NPlatform::kFileCurrent, &start));
  RINOK(Stream->Seek(0, NPlatform::kFileEnd, &ImageSize));
  RINOK(Stream->Seek((Int64)start, NPlatform::kFileBegin, &Position));
  try {
    return ScanVolume(options);
  } catch (...) {
    Clear();
    return S_FALSE;
  }
}

void CVolumeReader::Clear() {
  RootDir.Children.Clear();
  VolumeDescriptors.Clear();
  BootCatalogEntries.Clear();
  BootRecordSeen = false;
}

HRESULT CVolumeReader::ScanVolume(const COpenOptions &options) {
  Clear();
  RINOK(Stream->Seek(kDescriptorSetOffset, NPlatform::kFileCurrent, &Position));
  SectorBufferPos = 0;
  BlockSize = kBlockSize;
  bool primarySeen = false;
  VolumeDescriptors.AddNew();

  for (;;) {
    Byte header[kVdHeaderSize];
    ReadBytes(header, sizeof header);
    if (std::memcmp(header + kVdStandardId, kStandardId, kStandardIdSize) != 0)
      return S_FALSE;
    if (header[kVdVersion] > kVdMaxVersion)
      throw static_cast<long>(S_FALSE);
    const Byte type = header[kVdType];
    if (type == kVdTypeTerminator)
      break;
    if (type == kVdTypeBootRecord) {
      BootRecordSeen = true;
      ReadBootRecordDescriptor(BootRecord);
    } else if (type == kVdTypePrimary) {
      if (primarySeen)
        return S_FALSE;
      primarySeen = true;
      CVolumeDescriptor &primary = VolumeDescriptors[0];
      ReadVolumeDescriptor(primary);
      std::memset(primary.EscapeSequences, 0, sizeof primary.EscapeSequences);
    } else if (type == kVdTypeSupplementary) {
      ReadVolumeDescriptor(VolumeDescriptors.AddNew());
    } else {
      Skip(kBlockSize - kVdHeaderSize);
    }
  }

  MainDescriptorIndex = 0;
  if (!primarySeen)
    return S_FALSE;
  if (options.Tree == ETreeSource::Exports) {
    for (unsigned i = VolumeDescriptors.Size(); i-- > 0;) {
      if (VolumeDescriptors[i].IsJoliet()) {
        MainDescriptorIndex = (Int32)i;
        break;
      }
    }
  }
  const CVolumeDescriptor &main = VolumeDescriptors[(unsigned)MainDescriptorIndex];
  if (main.LogicalBlockSize != kBlockSize)
    return S_FALSE;
  static_cast<CDirRecord &>(RootDir) = main.RootDirRecord;
  ReadDirectory(RootDir, 0);
  ReadBootCatalog();
  return S_OK;
}

}  // namespace NIso
}  // namespace NArchive
