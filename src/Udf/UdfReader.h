// The UDF reader: turns an image stream into the model of UdfRecords.h and
// reads file data out of it. It knows nothing of who serves the model.
#pragma once

#include <vector>

#include "../common/Strings.h"
#include "../common/ReadFailure.h"
#include "../platform/Platform.h"
#include "../stream/StreamInterfaces.h"
#include "StableVector.h"
#include "UdfNameStore.h"
#include "UdfProgress.h"
#include "UdfReadAhead.h"
#include "UdfRecords.h"

namespace NArchive {
namespace NUdf {

struct CReadOptions {
  // What the exports refuse, read: Extended File Entries, allocation extent
  // descriptors, virtual, sparable and metadata partitions, anchors at
  // 256, N-256, N-1 and 512 in sectors of 512 to 32768 bytes, entries of
  // every file type; a damaged entry is left out with its reason instead
  // of refusing the tree.
  bool AllRevisions = false;
  // The image's file, where the caller reads one and keeps it open during
  // Open: metadata are looked at in place, through views of it, instead of
  // copied out of the stream. Ignored unless its size is the stream's.
  const NPlatform::PositionalFile *ImageFile = nullptr;
};

// Where a run of an item's data comes from.
struct CDataPiece {
  enum EKind : Byte { Image, Zeros, Inline } Kind;
  UInt64 Offset;  // in the image, or in the item's inline data
  UInt64 Length;
};

class CVolumeReader {
 public:
  CRefPtr<IInStream> Stream;
  CProgressVirt *Progress = nullptr;
  CReadOptions Options;
  // Why the last Open failed; None after a successful one.
  FailReason Failure = FailReason::None;
  UInt64 TotalNameBytes = 0;
  Int32 NumRefs = 0;
  Int32 NumExtents = 0;
  UInt64 TotalInlineBytes = 0;
  // Directory data read so far. Directories that share their data could
  // otherwise make a small image parse and list without end.
  UInt64 DirectoryBytes = 0;
  // Entries left out of their directories for damage, in all.
  UInt32 NumSkipped = 0;

  CObjectVector<CPartition> Partitions;
  CObjectVector<CLogVol> LogVols;
  CStableVector<CItem> Items;
  CStableVector<CFile> Files;
  CNameStore Names;  // the bytes of the Files' identifiers
  // Every item's allocation descriptors, each item's side by side.
  std::vector<CMyExtent> AllExtents;
  CPrimaryVolume PrimaryVolume;
  int SectorSizeLog = 11;
  // The image's size in bytes: no extent it claims may end beyond it, so
  // nothing is allocated for data the image cannot hold; all directory data
  // together fit in it; and each reference is paid for by as many bytes as
  // the smallest directory entry takes, so that directories reachable
  // through many paths cannot multiply the tree beyond the image's worth.
  UInt64 ImageSize = 0;

  // S_OK, S_FALSE for an image that is not UDF as this reader reads it, or
  // the code of a failing stream or progress call; Failure says why.
  HRESULT Open(IInStream *stream, CProgressVirt *progress, const CReadOptions &options = CReadOptions());
  void Clear();

  // Up to size bytes of an item's data from offset, after a successful
  // Open: inline data, recorded extents from the image, extents allocated
  // or not but never recorded as zeros. Stops at the information length and
  // at an extent that continues the allocation descriptors. done counts the
  // bytes stored; the reason is None unless a part could not be read.
  FailReason ReadData(const CItem &item, UInt64 offset, void *buffer, UInt32 size, UInt32 &done);
  // A symbolic link's target as DecodeSymlinkPath gives it.
  FailReason ReadSymlink(const CItem &item, UString &target);
  // Where ReadData takes an item's bytes from, run by run up to the
  // information length, adjacent image runs joined.
  FailReason GetDataPieces(const CItem &item, CRecordVector<CDataPiece> &pieces) const;

  // What the serving side asks of the model.
  UString GetVolumeName() const;
  unsigned GetNumPartitions() const { return Partitions.Size(); }
  unsigned GetNumLogVols() const { return LogVols.Size(); }
  unsigned GetNumItems() const { return Items.Size(); }
  unsigned GetNumFiles() const { return Files.Size(); }
  const CFile *GetFile(Int32 fileIndex) const;
  const CItem *GetItemOfFile(Int32 fileIndex) const;
  CExtentSpan ExtentsOf(const CItem &item) const {
    return item.Extents.Count ? CExtentSpan(&AllExtents[item.Extents.First], item.Extents.Count)
                              : CExtentSpan(nullptr, 0);
  }

  // Steps of Open, open to tests that repeat one on an opened reader; each
  // returns its failure, None when it went through.
  // ahead: how many bytes from the entry are worth reading with it.
  [[nodiscard]] FailReason ReadFileEntry(int volIndex, int fileSetIndex, const CLongAd &icb, int depthLeft,
                                         UInt32 ahead = CReadAhead::kWindowSize);
  [[nodiscard]] FailReason BuildRefs(CFileSet &fileSet, Int32 fileIndex, Int32 parentRef, int depthLeft);

 private:
  // The result of the last stream or progress call that failed; Open
  // gives it where that failure ended the open.
  HRESULT _callResult = S_OK;
  CByteBuffer _entryBlock;  // a File Entry no window holds; reused
  CReadAhead _readAhead;  // metadata only, and only while opening

  // Each step of Open gives its failure, None when it went through. A
  // failing stream or progress call gives a reason too, and its code is
  // kept for Open to return.
  [[nodiscard]] FailReason StreamResult(HRESULT result);
  [[nodiscard]] FailReason ProgressResult(HRESULT result);
  [[nodiscard]] FailReason ReadImage(UInt64 offset, UInt32 size, Byte *dest);

  // Where every revision is read: damage that leaves an entry out, or
  // gives way to a copy (the reserve sequence, a mirror), instead of
  // refusing the tree.
  bool Recoverable(FailReason reason) const;

  [[nodiscard]] FailReason ReadVolumeStructure();
  [[nodiscard]] FailReason FindAnchor(CByteBuffer &sector);
  [[nodiscard]] FailReason FindAnchorAnywhere(CByteBuffer &sector);
  [[nodiscard]] FailReason ReadSequence(UInt32 location, CByteBuffer &sector);
  void AddPrimaryVolume(const Byte *p, size_t size);
  [[nodiscard]] FailReason AddPartition(const Byte *p);
  [[nodiscard]] FailReason AddLogVol(const Byte *p, size_t size);
  [[nodiscard]] FailReason AddOtherMap(CPartitionMap &map, const Byte *p, size_t length);
  [[nodiscard]] FailReason BindPartitions(UInt64 &totalBytes);
  [[nodiscard]] FailReason LoadMapTables(int volIndex);
  [[nodiscard]] FailReason LoadSparingTable(CPartitionMap &map);
  [[nodiscard]] FailReason LoadVat(int volIndex, CPartitionMap &map);
  [[nodiscard]] FailReason LoadMetadataFile(int volIndex, CPartitionMap &map, UInt32 location,
                                            CRecordVector<CMyExtent> &extents);
  [[nodiscard]] FailReason ReadFileSet(int volIndex);

  // Partitions and extents.
  int PartitionIndexOf(int volIndex, UInt32 partitionRef) const;
  // The image offset of a byte of a partition map's space and how many
  // bytes from there lie side by side (at most want).
  FailReason Locate(int volIndex, UInt32 partitionRef, UInt64 at, UInt32 want, UInt64 &offset, UInt32 &run,
                    bool mirror = false) const;
  UInt64 BlockOffset(const CPartition &partition, const CLogVol &vol, UInt32 blockPos) const;
  bool ExtentInPartition(int volIndex, UInt32 partitionRef, UInt32 blockPos, UInt32 length) const;
  bool ExtentInImage(int volIndex, UInt32 partitionRef, UInt32 blockPos, UInt32 length) const;
  // None when the extent lies in its partition and in the image.
  FailReason ExtentCheck(int volIndex, UInt32 partitionRef, UInt32 blockPos, UInt32 length) const;
  bool ItemExtentsInPartition(int volIndex, const CItem &item) const;
  [[nodiscard]] FailReason ReadBlocks(int volIndex, UInt32 partitionRef, UInt32 blockPos, UInt32 length,
                                      Byte *buffer, UInt32 ahead = CReadAhead::kWindowSize);
  [[nodiscard]] FailReason ReadLongAd(int volIndex, const CLongAd &longAd, Byte *buffer);
  // ahead: as ViewBlock takes it.
  void PrefetchEntry(int volIndex, const CLongAd &icb, UInt32 ahead) const;
  [[nodiscard]] FailReason ReadItemData(int volIndex, const CItem &item, CByteBuffer &buffer);
  FailReason ReadExtentPart(const CMyExtent &extent, UInt32 offset, Byte *buffer, UInt32 size);

  // Files, directories and the reference tree.
  [[nodiscard]] FailReason LoadFileItem(int volIndex, int fileSetIndex, const CLongAd &icb, int depthLeft,
                                        UInt32 ahead = CReadAhead::kWindowSize);
  [[nodiscard]] FailReason ParseFileEntry(int volIndex, const CLongAd &icb, CItem &item, const Byte *p,
                                          UInt32 size);
  [[nodiscard]] FailReason ParseExtents(int volIndex, const Byte *ad, UInt32 adLength, bool isLong,
                                        UInt32 icbPartitionRef, CItem &item);
  [[nodiscard]] FailReason ParseExtentList(int volIndex, const Byte *ad, UInt32 adLength, UInt32 step,
                                           UInt32 icbPartitionRef, CItem &item);
  void DropExtents(CItem &item);
  // The bytes the item's descriptors cover, or its inline data.
  UInt64 ChunkSize(const CItem &item) const;
  [[nodiscard]] FailReason ViewBlock(int volIndex, const CLongAd &icb, const Byte *&p, bool mirror,
                                     UInt32 ahead = CReadAhead::kWindowSize);
  [[nodiscard]] FailReason ReadDirectory(int volIndex, int fileSetIndex, CItem &dir, int depthLeft);
};

}  // namespace NUdf
}  // namespace NArchive
