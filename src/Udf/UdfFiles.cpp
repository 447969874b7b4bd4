// File entries, directories of File Identifier Descriptors, the reference
// tree, and reading over partitions and extents.
#include "../stream/StreamUtils.h"
#include "UdfReader.h"
#include "UdfTag.h"

namespace NArchive {
namespace NUdf {

using namespace NLayout;

namespace {

const unsigned kMaxItems = (unsigned)1 << 27;
const unsigned kMaxFiles = (unsigned)1 << 28;
const Int32 kMaxRefs = (Int32)1 << 28;
const Int32 kMaxExtents = 0x40000000;
const UInt64 kMaxTotalBytes = (UInt64)1 << 33;  // file names, and inline data of files
const UInt64 kMaxItemDataSize = (UInt64)1 << 30;
const unsigned kProgressFilesStep = 100;
const Int32 kCancelRefsStep = 10000;
// The ItemByLocation value of an entry whose reading has not finished.
const UInt32 kBeingRead = 0xFFFFFFFF;
const HRESULT kExtentOutside = (HRESULT)-1;
// The smallest directory entry: 38 bytes and their padding.
const UInt64 kMinFidSize = 40;

// Every descriptor is kept as it stands, whatever its length or type; a
// short_ad takes the partition of the ICB that holds it.
HRESULT ParseExtents(const Byte *ad, UInt32 adLength, bool isLong, UInt32 icbPartitionRef, CItem &item) {
  const UInt32 step = isLong ? kLongAdSize : kShortAdSize;
  for (UInt32 q = 0; q < adLength; q += step) {
    if (adLength - q < step)
      return S_FALSE;
    CMyExtent e;
    if (isLong) {
      CLongAd longAd;
      longAd.Parse(ad + q);
      e = CMyExtent{longAd.BlockPos, longAd.LengthAndType, longAd.PartitionRef};
    } else {
      CShortAd shortAd;
      shortAd.Parse(ad + q);
      e = CMyExtent{shortAd.BlockPos, shortAd.LengthAndType, icbPartitionRef};
    }
    item.Extents.Add(e);
  }
  return S_OK;
}

}  // namespace

UInt64 CItem::GetChunkSize() const {
  if (IsInline)
    return InlineData.Size();
  UInt64 size = 0;
  for (const CMyExtent &e : Extents)
    size += e.GetLength();
  return size;
}

HRESULT CFileIdentDesc::Parse(const Byte *p, size_t size, size_t &processed) {
  processed = 0;
  if (size < kFidFixedSize)
    return S_FALSE;
  CTag tag;
  RINOK(tag.Parse(p, size));
  if (tag.Id != kIdFileIdent)
    return S_FALSE;
  FileCharacteristics = p[kFidCharacteristics];
  const size_t idLength = p[kFidIdLength];
  Icb.Parse(p + kFidIcb);
  const size_t impUseLength = GetLe16(p + kFidImpUseLength);
  if (size < kFidFixedSize + impUseLength + idLength)
    return S_FALSE;
  processed = kFidFixedSize + impUseLength;
  Identifier.Bytes = p + processed;
  Identifier.Length = (UInt32)idLength;
  processed += idLength;
  for (; processed % kFidAlignment != 0; processed++)
    if (processed >= size || p[processed] != 0)
      return S_FALSE;
  return processed > size ? S_FALSE : S_OK;
}

// A reference at or beyond the number of maps names no partition: -1.
int CVolumeReader::PartitionIndexOf(int volIndex, UInt32 partitionRef) const {
  const CLogVol &vol = LogVols[(unsigned)volIndex];
  if (partitionRef >= vol.PartitionMaps.Size())
    return -1;
  return vol.PartitionMaps[partitionRef].PartitionIndex;
}

UInt64 CVolumeReader::BlockOffset(const CPartition &partition, const CLogVol &vol, UInt32 blockPos) const {
  return ((UInt64)partition.StartSector << SectorSizeLog) + (UInt64)blockPos * vol.BlockSize;
}

bool CVolumeReader::ExtentInPartition(int volIndex, UInt32 partitionRef, UInt32 blockPos, UInt32 length) const {
  const int p = PartitionIndexOf(volIndex, partitionRef);
  if (p < 0)
    return false;
  const CPartition &partition = Partitions[(unsigned)p];
  const UInt64 end = BlockOffset(partition, LogVols[(unsigned)volIndex], blockPos) + length;
  return end <= ((UInt64)partition.StartSector + partition.LengthInSectors) << SectorSizeLog;
}

// Partitions may claim more than the image holds; what is allocated for an
// extent must be backed by the image itself.
bool CVolumeReader::ExtentInImage(int volIndex, UInt32 partitionRef, UInt32 blockPos, UInt32 length) const {
  if (!ExtentInPartition(volIndex, partitionRef, blockPos, length))
    return false;
  const CPartition &partition = Partitions[(unsigned)PartitionIndexOf(volIndex, partitionRef)];
  return BlockOffset(partition, LogVols[(unsigned)volIndex], blockPos) + length <= ImageSize;
}

bool CVolumeReader::ItemExtentsInPartition(int volIndex, const CItem &item) const {
  for (const CMyExtent &e : item.Extents)
    if (!ExtentInPartition(volIndex, e.PartitionRef, e.BlockPos, e.GetLength()))
      return false;
  return true;
}

HRESULT CVolumeReader::ReadBlocks(int volIndex, UInt32 partitionRef, UInt32 blockPos, UInt32 length,
                                  Byte *buffer) {
  if (!ExtentInPartition(volIndex, partitionRef, blockPos, length))
    return S_FALSE;
  const CPartition &partition = Partitions[(unsigned)PartitionIndexOf(volIndex, partitionRef)];
  return _readAhead.Read(Stream, ImageSize, BlockOffset(partition, LogVols[(unsigned)volIndex], blockPos), length,
                         buffer);
}

HRESULT CVolumeReader::ReadLongAd(int volIndex, const CLongAd &longAd, Byte *buffer) {
  return ReadBlocks(volIndex, longAd.PartitionRef, longAd.BlockPos, longAd.GetLength(), buffer);
}

HRESULT CVolumeReader::ReadItemData(int volIndex, const CItem &item, CByteBuffer &buffer) {
  if (item.Size >= kMaxItemDataSize)
    return S_FALSE;
  if (item.IsInline) {
    buffer.CopyFrom(item.InlineData, item.InlineData.Size());
    return S_OK;
  }
  // Nothing is allocated for more than the image holds.
  if (item.Size > ImageSize)
    return S_FALSE;
  UInt64 total = 0;
  for (const CMyExtent &e : item.Extents) {
    if (!ExtentInImage(volIndex, e.PartitionRef, e.BlockPos, e.GetLength()))
      return S_FALSE;
    total += e.GetLength();
  }
  if (total > item.Size)
    return S_FALSE;
  buffer.Alloc((size_t)item.Size);
  size_t done = 0;
  for (const CMyExtent &e : item.Extents) {
    RINOK(ReadBlocks(volIndex, e.PartitionRef, e.BlockPos, e.GetLength(), buffer + done));
    done += e.GetLength();
  }
  return S_OK;
}

HRESULT CVolumeReader::LoadFileItem(int volIndex, int fileSetIndex, const CLongAd &icb, int depthLeft) {
  if (Files.Size() % kProgressFilesStep == 0 && Progress)
    RINOK(Progress->ReportCompleted(Files.Size(), ProcessedBytes));
  if (depthLeft == 0)
    return S_FALSE;
  const int p = PartitionIndexOf(volIndex, icb.PartitionRef);
  if (p < 0)
    return S_FALSE;
  CMap32 &itemByLocation = Partitions[(unsigned)p].ItemByLocation;
  CFile &file = Files.Back();
  UInt32 value;
  if (itemByLocation.FindOrSet(icb.BlockPos, kBeingRead, value)) {
    // Still being read: the entry is one of the directories above.
    if (value == kBeingRead)
      return S_FALSE;
    file.ItemIndex = (Int32)value;
    return S_OK;
  }
  const UInt32 itemIndex = Items.Size();
  file.ItemIndex = (Int32)itemIndex;
  RINOK(ReadFileEntry(volIndex, fileSetIndex, icb, depthLeft - 1));
  return itemByLocation.SetAgain(icb.BlockPos, itemIndex) ? S_OK : S_FALSE;
}

HRESULT CVolumeReader::ParseFileEntry(const CLongAd &icb, CItem &item, const Byte *p, UInt32 size) {
  CTag tag;
  RINOK(tag.Parse(p, size));
  if (tag.Id != kIdFileEntry)
    return S_FALSE;
  item.IcbTag.Parse(p + kFeIcbTag);
  if (item.IcbTag.FileType != kFileTypeDirectory && item.IcbTag.FileType != kFileTypeFile)
    return S_FALSE;
  item.Size = GetLe64(p + kFeInfoLength);
  item.NumLogBlocksRecorded = GetLe64(p + kFeBlocksRecorded);
  item.AccessTime.Parse(p + kFeAccessTime);
  item.ModificationTime.Parse(p + kFeModificationTime);
  ProcessedBytes += item.NumLogBlocksRecorded * size + size;

  const UInt32 eaLength = GetLe32(p + kFeEaLength);
  const UInt32 adLength = GetLe32(p + kFeAdLength);
  if (eaLength % 4 != 0 || eaLength > size - kFeFixedSize)
    return S_FALSE;
  const UInt32 pos = kFeFixedSize + eaLength;
  if (adLength > size - pos)
    return S_FALSE;
  const Byte *ad = p + pos;
  switch (item.IcbTag.AdKind()) {
    case kAdInline:
      item.IsInline = true;
      item.InlineData.CopyFrom(ad, adLength);
      return S_OK;
    case kAdExtended:
      return S_FALSE;
    default:
      return ParseExtents(ad, adLength, item.IcbTag.AdKind() == kAdLong, icb.PartitionRef, item);
  }
}

HRESULT CVolumeReader::ReadFileEntry(int volIndex, int fileSetIndex, const CLongAd &icb, int depthLeft) {
  if (Items.Size() > kMaxItems)
    return S_FALSE;
  CItem &item = Items.AddNew();
  const UInt32 length = icb.GetLength();
  if (length != LogVols[(unsigned)volIndex].BlockSize)
    return S_FALSE;
  if (!ExtentInImage(volIndex, icb.PartitionRef, icb.BlockPos, length))
    return S_FALSE;
  const CPartition &partition = Partitions[(unsigned)PartitionIndexOf(volIndex, icb.PartitionRef)];
  const Byte *entry;
  RINOK(_readAhead.View(Stream, ImageSize, BlockOffset(partition, LogVols[(unsigned)volIndex], icb.BlockPos), length,
                        _entryBlock, entry));
  RINOK(ParseFileEntry(icb, item, entry, length));
  if (item.IsDir())
    return ReadDirectory(volIndex, fileSetIndex, item, depthLeft);
  if (item.Extents.Size() > (UInt32)(kMaxExtents - NumExtents))
    return S_FALSE;
  NumExtents += (Int32)item.Extents.Size();
  if (item.InlineData.Size() > kMaxTotalBytes - TotalInlineBytes)
    return S_FALSE;
  TotalInlineBytes += item.InlineData.Size();
  // A file's data are read only when the adapter asks for them.
  return S_OK;
}

HRESULT CVolumeReader::ReadDirectory(int volIndex, int fileSetIndex, CItem &dir, int depthLeft) {
  if (dir.GetChunkSize() != dir.Size || !ItemExtentsInPartition(volIndex, dir))
    return S_FALSE;
  if (dir.Size > ImageSize - DirectoryBytes)
    return S_FALSE;
  DirectoryBytes += dir.Size;
  CByteBuffer data;
  RINOK(ReadItemData(volIndex, dir, data));
  dir.Size = 0;
  dir.Extents.ClearAndFree();
  dir.InlineData.Free();
  for (size_t q = 0; q < data.Size();) {
    CFileIdentDesc fid;
    size_t processed;
    RINOK(fid.Parse(data + q, data.Size() - q, processed));
    q += processed;
    if (fid.FileCharacteristics & kCharParent)
      continue;
    TotalNameBytes += fid.Identifier.Size();
    if (TotalNameBytes > kMaxTotalBytes)
      return S_FALSE;
    dir.SubFiles.Add((Int32)Files.Size());
    if (Files.Size() > kMaxFiles)
      return S_FALSE;
    CFile &file = Files.AddNew();
    file.FileCharacteristics = fid.FileCharacteristics;
    file.Identifier.Bytes = Names.Add(fid.Identifier.Bytes, fid.Identifier.Length);
    file.Identifier.Length = fid.Identifier.Length;
    RINOK(LoadFileItem(volIndex, fileSetIndex, fid.Icb, depthLeft));
  }
  return S_OK;
}

HRESULT CVolumeReader::BuildRefs(CFileSet &fileSet, Int32 fileIndex, Int32 parentRef, int depthLeft) {
  if (NumRefs % kCancelRefsStep == 0 && Progress)
    RINOK(Progress->CheckCancel());
  if (depthLeft == 0)
    return S_FALSE;
  if (NumRefs >= kMaxRefs || (UInt64)NumRefs >= ImageSize / kMinFidSize)
    return S_FALSE;
  NumRefs++;
  const Int32 refIndex = (Int32)fileSet.Refs.Size();
  fileSet.Refs.Add(CRef{parentRef, fileIndex});
  const CItem &item = Items[(unsigned)Files[(unsigned)fileIndex].ItemIndex];
  for (const Int32 sub : item.SubFiles)
    RINOK(BuildRefs(fileSet, sub, refIndex, depthLeft - 1));
  return S_OK;
}

// The length word goes into the check whole, type bits included.
HRESULT CVolumeReader::ReadExtentPart(const CMyExtent &extent, Int32 offset, Byte *buffer, UInt32 size) {
  if (!ExtentInPartition(0, extent.PartitionRef, extent.BlockPos, extent.LengthAndType))
    return kExtentOutside;
  const CPartition &partition = Partitions[(unsigned)PartitionIndexOf(0, extent.PartitionRef)];
  RINOK(Stream->Seek((Int64)BlockOffset(partition, LogVols[0], extent.BlockPos) + offset, NPlatform::kFileBegin,
                     nullptr));
  return ReadExact(Stream, buffer, size);
}

}  // namespace NUdf
}  // namespace NArchive
