// Opening a volume: the descriptor set and the choice of main descriptor.
#include "IsoReader.h"

#include <cstring>
#include <new>

#include "IsoDecode.h"
#include "IsoFailure.h"

namespace NArchive {
namespace NIso {

using namespace NLayout;

HRESULT CVolumeReader::Open(IInStream *stream, const COpenOptions &options) {
  Stream = stream;
  // Set first so that the early returns on a failed seek already carry a reason.
  Failure = FailReason::ReadError;
  UInt64 start = 0;
  RINOK(Stream->Seek(0, NPlatform::kFileCurrent, &start));
  RINOK(Stream->Seek(0, NPlatform::kFileEnd, &ImageSize));
  RINOK(Stream->Seek((Int64)start, NPlatform::kFileBegin, nullptr));
  Clear();
  // Relative to where the stream stood on entry, restored just above, not to the stream's
  // beginning.
  RINOK(Stream->Seek(kDescriptorSetOffset, NPlatform::kFileCurrent, nullptr));
  try {
    ScanVolume(options);
    Failure = FailReason::None;
    return S_OK;
  } catch (const CIsoFailure &f) {
    Failure = f.Reason;
  } catch (...) {
    // Allocation, or the containers' limits on their size.
    Failure = FailReason::OutOfMemory;
  }
  // Drops whatever was decoded before the failure. IsJoliet indexes VolumeDescriptors, so it must
  // not be called after this.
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

void CVolumeReader::ScanVolume(const COpenOptions &options) {
  bool primarySeen = false;
  // Slot 0 is kept for the primary, so its index holds even when a supplementary descriptor comes
  // first in the set.
  VolumeDescriptors.AddNew();

  // The set is read sector after sector up to its terminator.
  for (unsigned index = 0;; index++) {
    // The loop has no limit of its own: an image without a terminator ends here as Truncated, or
    // at a check below.
    ReadBlock(_block);
    if (std::memcmp(_block + kVdStandardId, kStandardId, kStandardIdSize) != 0)
      Fail(index == 0 ? FailReason::NoSignature : FailReason::BadDescriptor);
    if (_block[kVdVersion] > kVdMaxVersion)
      Fail(FailReason::BadVersion);
    const Byte type = _block[kVdType];
    if (type == kVdTypeTerminator)
      break;
    if (type == kVdTypeBootRecord) {
      BootRecordSeen = true;
      DecodeBootRecordDescriptor(_block, BootRecord);
    } else if (type == kVdTypePrimary) {
      if (primarySeen)
        Fail(FailReason::TwoPrimaries);
      primarySeen = true;
      CVolumeDescriptor &primary = VolumeDescriptors[0];
      DecodeVolumeDescriptor(_block, primary);
      // The primary never counts as Joliet, whatever it carries.
      std::memset(primary.EscapeSequences, 0, sizeof primary.EscapeSequences);
    } else if (type == kVdTypeSupplementary) {
      DecodeVolumeDescriptor(_block, VolumeDescriptors.AddNew());
    }
  }

  MainDescriptorIndex = 0;
  if (!primarySeen)
    Fail(FailReason::NoPrimary);
  if (options.Tree == ETreeSource::Exports) {
    // Backwards, so the last Joliet descriptor wins: with Joliet ones in slots 1 and 2 the index
    // becomes 2. With none it stays 0, the primary.
    for (unsigned i = VolumeDescriptors.Size(); i-- > 0;) {
      if (VolumeDescriptors[i].IsJoliet()) {
        MainDescriptorIndex = (Int32)i;
        break;
      }
    }
  }
  const CVolumeDescriptor &main = VolumeDescriptors[(unsigned)MainDescriptorIndex];
  // SeekToBlock multiplies by kBlockSize, so extents counted in blocks of another size would be
  // read from the wrong place.
  if (main.LogicalBlockSize != kBlockSize)
    Fail(FailReason::BadBlockSize);
  // Copies the record part only; Children is still empty from the Clear in Open.
  static_cast<CDirRecord &>(RootDir) = main.RootDirRecord;
  if (options.ReadTree)
    ReadDirectory(RootDir, 0);
  if (options.ReadBootCatalog)
    ReadBootCatalog();
}

}  // namespace NIso
}  // namespace NArchive
