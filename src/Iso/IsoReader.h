// The ISO 9660 reader: scans the volume descriptor set, reads the whole
// directory tree of the main descriptor and the El Torito boot catalog.
#pragma once

#include "../common/ResultCodes.h"
#include "../common/Vectors.h"
#include "../common/ReadFailure.h"
#include "../platform/Platform.h"
#include "../stream/StreamInterfaces.h"
#include "IsoLayout.h"
#include "IsoRecords.h"

namespace NArchive {
namespace NIso {

// Bounds of the directory walk; breaking one is a read failure. Real discs
// stay far below the depth. A real hierarchy names each directory extent
// once, so an extent met again (a loop, or records that would multiply the
// tree) is refused. Its extents are disjoint and inside the image, so their
// blocks add up to no more than the image's; overlapping extents cannot
// make the walk read more than that.
const unsigned kMaxDirDepth = 1024;
const UInt64 kDirBlockBudgetSlack = 64;

// Whose tree Open reads: the descriptor the exports serve (the last Joliet
// one, else the primary), or the primary whatever else the set holds.
enum class ETreeSource { Exports, Primary };

struct COpenOptions {
  ETreeSource Tree = ETreeSource::Exports;
  // False: RootDir is the main descriptor's root record alone, for callers
  // that walk the hierarchy themselves (IsoRecordTree.h).
  bool ReadTree = true;
  // False: the boot catalog is left for callers that read it themselves
  // (ElTorito.h), so a damaged one does not refuse the file tree.
  bool ReadBootCatalog = true;
};

class CVolumeReader {
 public:
  CRefPtr<IInStream> Stream;
  CDir RootDir;
  bool BootRecordSeen = false;
  CBootRecordDescriptor BootRecord;
  UInt64 ImageSize = 0;
  CObjectVector<CVolumeDescriptor> VolumeDescriptors;
  Int32 MainDescriptorIndex = 0;
  CObjectVector<CBootInitialEntry> BootCatalogEntries;
  // Why the last Open refused the image; None after a successful one.
  FailReason Failure = FailReason::None;

  CVolumeReader() = default;
  CVolumeReader(const CVolumeReader &) = delete;
  CVolumeReader &operator=(const CVolumeReader &) = delete;

  // S_OK for a usable volume, S_FALSE for anything else (Failure says why),
  // or the error of a failed seek while measuring the image. Keeps its
  // reference to the stream.
  HRESULT Open(IInStream *stream, const COpenOptions &options = COpenOptions());
  void Clear();
  bool IsJoliet() const { return VolumeDescriptors[(unsigned)MainDescriptorIndex].IsJoliet(); }

  // The El Torito catalog's block, when the boot record names El Torito.
  bool GetBootCatalogBlock(UInt32 &block) const;

  // Size of boot catalog entry n's image, cut at the end of the image.
  UInt64 GetBootEntryImageSize(unsigned n) const;
  // Stores entry 0's image size and, given a buffer, reads the image into
  // it. 0 without an entry; -1 when the image cannot be read there.
  Int32 ReadBootImage(Byte *buffer, UInt64 &size);

  // One read of a file's data at offset (below its size), of at most size
  // bytes: the platform may give fewer. S_OK with the count in processed.
  HRESULT ReadFileData(const CDir &file, UInt64 offset, void *buffer, UInt32 size, UInt32 &processed);

 private:
  Byte _block[NLayout::kBlockSize];
  // The identifiers of RootDir's tree.
  CFileIdStore _ids;

  // Each step of Open gives its failure, None when it went through.
  // Whole blocks from where the stream stands.
  [[nodiscard]] FailReason ReadBlock(Byte *dest);
  [[nodiscard]] FailReason SeekToBlock(UInt32 block);
  // From the descriptor set, where the stream stands, to the boot catalog.
  [[nodiscard]] FailReason ScanVolume(const COpenOptions &options);
  // Reads the tree below root, depth first (IsoRecordTree.h).
  [[nodiscard]] FailReason ReadDirectory(CDir &root);
  [[nodiscard]] FailReason ReadBootCatalog();
  UInt64 BootImageSize(const CBootInitialEntry &e) const;
};

}  // namespace NIso
}  // namespace NArchive
