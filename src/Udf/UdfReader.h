// The UDF reader: turns an image stream into the model of UdfRecords.h, and
// keeps the index and the read operations that the adapter serves from.
#pragma once

#include "../common/MyString.h"
#include "../platform/Platform.h"
#include "../stream/StreamInterfaces.h"
#include "UdfIndex.h"
#include "UdfRecords.h"
#include "StableVector.h"
#include "UdfNameStore.h"
#include "UdfProgress.h"
#include "UdfReadAhead.h"

namespace NArchive {
namespace NUdf {

class CVolumeReader {
 public:
  CMyComPtr<IInStream> Stream;
  CProgressVirt *Progress = nullptr;
  UInt64 ProcessedBytes = 0;
  UInt64 TotalNameBytes = 0;
  Int32 NumRefs = 0;
  Int32 NumExtents = 0;
  UInt64 TotalInlineBytes = 0;
  // Directory data read so far. Directories that share their data could
  // otherwise make a small image parse and list without end.
  UInt64 DirectoryBytes = 0;

  // The adapter index; the reader itself never touches it, and Clear
  // leaves it alone.
  bool IndexBuilt = false;
  CRecordVector<CIndexNode> Nodes;  // by reference index
  CRecordVector<UInt32> NodeChildren;
  CRecordVector<UInt32> NodesByPath;  // open addressing on PathHash: reference index + 1, 0 empty

  CObjectVector<CPartition> Partitions;
  CObjectVector<CLogVol> LogVols;
  CStableVector<CItem> Items;
  CStableVector<CFile> Files;
  CNameStore Names;  // the bytes of the Files' identifiers
  int SectorSizeLog = 11;
  // The image's size in bytes: no extent it claims may end beyond it, so
  // nothing is allocated for data the image cannot hold; all directory data
  // together fit in it; and each reference is paid for by as many bytes as
  // the smallest directory entry takes, so that directories reachable
  // through many paths cannot multiply the tree beyond the image's worth.
  UInt64 ImageSize = 0;

  HRESULT Open(IInStream *stream, CProgressVirt *progress);
  void Clear();

  // Files, directories and extents.
  bool ExtentInPartition(int volIndex, UInt32 partitionRef, UInt32 blockPos, UInt32 length) const;
  bool ExtentInImage(int volIndex, UInt32 partitionRef, UInt32 blockPos, UInt32 length) const;
  bool ItemExtentsInPartition(int volIndex, const CItem &item) const;
  HRESULT ReadBlocks(int volIndex, UInt32 partitionRef, UInt32 blockPos, UInt32 length, Byte *buffer);
  HRESULT ReadLongAd(int volIndex, const CLongAd &longAd, Byte *buffer);
  HRESULT ReadItemData(int volIndex, const CItem &item, CByteBuffer &buffer);
  HRESULT LoadFileItem(int volIndex, int fileSetIndex, const CLongAd &icb, int depthLeft);
  HRESULT ReadFileEntry(int volIndex, int fileSetIndex, const CLongAd &icb, int depthLeft);
  HRESULT BuildRefs(CFileSet &fileSet, Int32 fileIndex, Int32 parentRef, int depthLeft);
  HRESULT ReadExtentPart(const CMyExtent &extent, Int32 offset, Byte *buffer, UInt32 size);

  // The adapter index and what the adapter asks of the model.
  bool BuildAdapterIndex();
  UString GetVolumeName() const;
  UString GetItemPath(int volIndex, int fileSetIndex, Int32 refIndex) const;
  static UString MakePathPart(const UString &name);
  static void PrependPathPart(UString &path, const UString &part);
  unsigned GetNumPartitions() const { return Partitions.Size(); }
  unsigned GetNumLogVols() const { return LogVols.Size(); }
  unsigned GetNumItems() const { return Items.Size(); }
  unsigned GetNumFiles() const { return Files.Size(); }
  const CFile *GetFile(Int32 fileIndex) const;
  const CItem *GetItemOfFile(Int32 fileIndex) const;
  CIndexNode *GetNode(Int32 refIndex);
  // The item of a node's file; null for an index outside the nodes.
  const CItem *GetItemOfNode(Int32 refIndex) const;
  const CIndexNode *GetChildNode(Int32 dirRef, UInt32 k) const;
  // The node whose path is the directory's path, a backslash and name; the
  // reference index of the node, or -1.
  Int32 FindChildNode(Int32 dirRef, const UString &name) const;

  // File data, through a node's shared position.
  Int64 SeekFile(Int32 refIndex, Int64 offset, Int32 origin);
  Int32 ReadFileData(Int32 refIndex, void *buffer, Int32 size);
  NPlatform::FileTime GetFileTime(Int32 refIndex) const;

 private:
  CByteBuffer _entryBlock;  // a File Entry no window holds; reused
  CReadAhead _readAhead;  // metadata only, and only while opening

  HRESULT ReadVolumeStructure();
  HRESULT ReadSector(UInt64 sector, CByteBuffer &buffer);
  HRESULT FindAnchor(CByteBuffer &sector);
  HRESULT ReadSequence(UInt32 location, CByteBuffer &sector);
  HRESULT AddPartition(const Byte *p);
  HRESULT AddLogVol(const Byte *p, size_t size);
  HRESULT BindPartitions(UInt64 &totalBytes);
  HRESULT ReadFileSet(int volIndex);

  int PartitionIndexOf(int volIndex, UInt32 partitionRef) const;
  UInt64 BlockOffset(const CPartition &partition, const CLogVol &vol, UInt32 blockPos) const;
  HRESULT ParseFileEntry(const CLongAd &icb, CItem &item, const Byte *p, UInt32 size);
  HRESULT ReadDirectory(int volIndex, int fileSetIndex, CItem &dir, int depthLeft);

  bool IsRootRef(Int32 refIndex) const;
  bool SamePath(Int32 a, Int32 b) const;
  bool PathIs(Int32 refIndex, Int32 dirRef, const UString &name) const;
  void BuildNodes(const CFileSet &fileSet);
  void BuildPathTable();
};

}  // namespace NUdf
}  // namespace NArchive
