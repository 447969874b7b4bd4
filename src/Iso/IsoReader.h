// The ISO 9660 reader: scans the volume descriptor set, reads the whole
// directory tree of the main descriptor and the El Torito boot catalog.
#pragma once

#include <cstring>

#include "../common/MyTypes.h"
#include "../common/MyVector.h"
#include "../platform/Platform.h"
#include "../stream/StreamInterfaces.h"
#include "IsoLayout.h"
#include "IsoRecords.h"

namespace NArchive {
namespace NIso {

// Every malformed or missing byte is thrown as this value.
const int kReadFailure = 1;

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
};

class CVolumeReader {
 public:
  CMyComPtr<IInStream> Stream;
  UInt64 Position = 0;
  Byte SectorBuffer[NLayout::kBlockSize];
  UInt32 SectorBufferPos = 0;
  CDir RootDir;
  bool BootRecordSeen = false;
  CBootRecordDescriptor BootRecord;
  UInt64 ImageSize = 0;
  CObjectVector<CVolumeDescriptor> VolumeDescriptors;
  Int32 MainDescriptorIndex = 0;
  UInt32 BlockSize = NLayout::kBlockSize;
  CObjectVector<CBootInitialEntry> BootCatalogEntries;

  CVolumeReader() = default;
  CVolumeReader(const CVolumeReader &) = delete;
  CVolumeReader &operator=(const CVolumeReader &) = delete;

  // S_OK for a usable volume, S_FALSE for anything else, or the error of a
  // failed seek. Keeps its reference to the stream.
  HRESULT Open(IInStream *stream, const COpenOptions &options = COpenOptions());
  void Clear();
  bool IsJoliet() const { return VolumeDescriptors[(unsigned)MainDescriptorIndex].IsJoliet(); }

  // The El Torito catalog's block, when the boot record names El Torito.
  bool GetBootCatalogBlock(UInt32 &block) const;

  // Size of boot catalog entry n's image, cut at the end of the image.
  UInt64 GetBootEntryImageSize(unsigned n) const;
  // Stores entry 0's image size, seeks to it and, given a buffer, reads it.
  // 0 without an entry. Throws kReadFailure when the image cannot be read.
  Int32 ReadBootImage(Byte *buffer, UInt64 &size);

  // Reading through the block buffer; each throws kReadFailure.
  Byte ReadByte() {
    if (SectorBufferPos >= BlockSize)
      SectorBufferPos = 0;
    if (SectorBufferPos == 0)
      LoadBlock();
    Position++;
    return SectorBuffer[SectorBufferPos++];
  }
  void ReadBytes(Byte *dest, size_t n) {
    if (n == 0)
      return;
    // Inside the block already held: one copy.
    if (SectorBufferPos != 0 && n <= BlockSize - SectorBufferPos) {
      std::memcpy(dest, SectorBuffer + SectorBufferPos, n);
      SectorBufferPos += (UInt32)n;
      Position += n;
      return;
    }
    ReadBytesAcrossBlocks(dest, n);
  }
  void Skip(size_t n);
  void SkipZeros(size_t n);
  UInt16 ReadUInt16Le();
  UInt16 ReadBothEndian16();
  UInt32 ReadUInt32Le();
  UInt32 ReadUInt32Be();
  UInt32 ReadBothEndian32();
  UInt32 ReadDigits(unsigned n);
  void ReadDateTime(CDateTime &d);
  void ReadRecordingDateTime(CRecordingDateTime &t);
  // The length byte l has been consumed; reads the other l - 1 bytes.
  void ReadDirRecordBody(CDirRecord &r, unsigned l);
  void ReadRootDirRecord(CDirRecord &r);
  void ReadVolumeDescriptor(CVolumeDescriptor &d);
  void ReadBootRecordDescriptor(CBootRecordDescriptor &d);
  void SeekToBlock(UInt32 block);

 private:
  void LoadBlock();
  void ReadBytesAcrossBlocks(Byte *dest, size_t n);
  HRESULT ScanVolume(const COpenOptions &options);
  // Reads the subtree of d, a node at the given depth, depth first.
  void ReadDirectory(CDir &d, unsigned depth);
  // One pass over d's extent, appending its entries to d.Children.
  void ReadDirectoryExtent(CDir &d);
  void ReadBootCatalog();
  UInt64 GetBootImageSize(const CBootInitialEntry &e) const;
};

}  // namespace NIso
}  // namespace NArchive
