// Opening a volume: the descriptor set and the choice of main descriptor.
#include "IsoReader.h"

#include <cstring>
#include <new>

#include "IsoDecode.h"

namespace NArchive {
namespace NIso {

using namespace NLayout;

HRESULT CVolumeReader::Open(IInStream *stream, const COpenOptions &options) {
  Stream = stream;
  Failure = FailReason::ReadError;
  UInt64 start = 0;
  RETURN_IF_NOT_OK(Stream->Seek(0, NPlatform::kFileCurrent, &start));
  RETURN_IF_NOT_OK(Stream->Seek(0, NPlatform::kFileEnd, &ImageSize));
  RETURN_IF_NOT_OK(Stream->Seek((Int64)start, NPlatform::kFileBegin, nullptr));
  Clear();
  RETURN_IF_NOT_OK(Stream->Seek(kDescriptorSetOffset, NPlatform::kFileCurrent, nullptr));
  try {
    Failure = ScanVolume(options);
    if (Failure == FailReason::None)
      return S_OK;
  } catch (...) {
    // Allocation, or the containers' limits on their size.
    Failure = FailReason::OutOfMemory;
  }
  Clear();
  return S_FALSE;
}

void CVolumeReader::Clear() {
  RootDir.Children.Clear();
  _ids.Clear();
  VolumeDescriptors.Clear();
  BootCatalogEntries.Clear();
  BootRecordSeen = false;
}

FailReason CVolumeReader::ScanVolume(const COpenOptions &options) {
  bool primarySeen = false;
  VolumeDescriptors.AddNew();

  // The set is read sector after sector up to its terminator.
  for (unsigned index = 0;; index++) {
    RETURN_IF_FAILED(ReadBlock(_block));
    if (std::memcmp(_block + kVdStandardId, kStandardId, kStandardIdSize) != 0)
      return index == 0 ? FailReason::NoSignature : FailReason::BadDescriptor;
    if (_block[kVdVersion] > kVdMaxVersion)
      return FailReason::BadVersion;
    const Byte type = _block[kVdType];
    if (type == kVdTypeTerminator)
      break;
    if (type == kVdTypeBootRecord) {
      BootRecordSeen = true;
      DecodeBootRecordDescriptor(_block, BootRecord);
    } else if (type == kVdTypePrimary) {
      if (primarySeen)
        return FailReason::TwoPrimaries;
      primarySeen = true;
      CVolumeDescriptor &primary = VolumeDescriptors[0];
      RETURN_IF_FAILED(DecodeVolumeDescriptor(_block, primary));
      // The primary never counts as Joliet, whatever it carries.
      std::memset(primary.EscapeSequences, 0, sizeof primary.EscapeSequences);
    } else if (type == kVdTypeSupplementary) {
      RETURN_IF_FAILED(DecodeVolumeDescriptor(_block, VolumeDescriptors.AddNew()));
    }
  }

  MainDescriptorIndex = 0;
  if (!primarySeen)
    return FailReason::NoPrimary;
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
    return FailReason::BadBlockSize;
  static_cast<CDirRecord &>(RootDir) = main.RootDirRecord;
  if (options.ReadTree)
    RETURN_IF_FAILED(ReadDirectory(RootDir));
  if (options.ReadBootCatalog)
    RETURN_IF_FAILED(ReadBootCatalog());
  return FailReason::None;
}

}  // namespace NIso
}  // namespace NArchive
