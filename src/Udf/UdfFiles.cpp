// File entries, directories of File Identifier Descriptors and the
// reference tree.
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
const unsigned kProgressFilesStep = 100;
const Int32 kCancelRefsStep = 10000;
// The ItemByLocation value of an entry whose reading has not finished.
const UInt32 kBeingRead = 0xFFFFFFFF;
// The smallest directory entry: 38 bytes and their padding.
const UInt64 kMinFidSize = 40;

// Every descriptor is kept as it stands, whatever its length or type; a
// short_ad takes the partition of the ICB that holds it.
FailReason ParseExtents(const Byte *ad, UInt32 adLength, bool isLong, UInt32 icbPartitionRef, CItem &item) {
  const UInt32 step = isLong ? kLongAdSize : kShortAdSize;
  for (UInt32 q = 0; q < adLength; q += step) {
    // No descriptor is taken from a partial one at the end.
    if (adLength - q < step)
      return FailReason::BadAllocation;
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
  return FailReason::None;
}

}  // namespace

FailReason CFileIdentDesc::Parse(const Byte *p, size_t size, size_t &processed) {
  processed = 0;
  if (size < kFidFixedSize)
    return FailReason::BadDirectoryEntry;
  CTag tag;
  const FailReason tagReason = tag.Parse(p, size);
  if (tagReason != FailReason::None)
    return tagReason;
  if (tag.Id != kIdFileIdent)
    return FailReason::TagIdentifier;
  FileCharacteristics = p[kFidCharacteristics];
  const size_t idLength = p[kFidIdLength];
  Icb.Parse(p + kFidIcb);
  const size_t impUseLength = GetLe16(p + kFidImpUseLength);
  // The implementation use and the identifier must lie in the directory.
  if (size < kFidFixedSize + impUseLength + idLength)
    return FailReason::BadDirectoryEntry;
  processed = kFidFixedSize + impUseLength;
  Identifier.Bytes = p + processed;
  Identifier.Length = (UInt32)idLength;
  processed += idLength;
  for (; processed % kFidAlignment != 0; processed++)
    if (processed >= size || p[processed] != 0)
      return FailReason::BadDirectoryEntry;
  return processed > size ? FailReason::BadDirectoryEntry : FailReason::None;
}

bool CVolumeReader::LoadFileItem(int volIndex, int fileSetIndex, const CLongAd &icb, int depthLeft) {
  if (Files.Size() % kProgressFilesStep == 0 && Progress) {
    const HRESULT result = Progress->ReportCompleted(Files.Size());
    if (result != S_OK)
      return Fail(FailReason::Cancelled, result);
  }
  if (depthLeft == 0)
    return Fail(FailReason::TooDeep);
  const int p = PartitionIndexOf(volIndex, icb.PartitionRef);
  if (p < 0)
    return Fail(FailReason::BadPartitionReference);
  CMap32 &itemByLocation = Partitions[(unsigned)p].ItemByLocation;
  CFile &file = Files.Back();
  UInt32 value;
  if (itemByLocation.FindOrSet(icb.BlockPos, kBeingRead, value)) {
    // Still being read: the entry is one of the directories above.
    if (value == kBeingRead)
      return Fail(FailReason::DirectoryLoop);
    file.ItemIndex = (Int32)value;
    return true;
  }
  const UInt32 itemIndex = Items.Size();
  file.ItemIndex = (Int32)itemIndex;
  if (!ReadFileEntry(volIndex, fileSetIndex, icb, depthLeft - 1))
    return false;
  return itemByLocation.SetAgain(icb.BlockPos, itemIndex) || Fail(FailReason::DirectoryLoop);
}

bool CVolumeReader::ParseFileEntry(const CLongAd &icb, CItem &item, const Byte *p, UInt32 size) {
  CTag tag;
  if (!Check(tag.Parse(p, size)))
    return false;
  if (tag.Id != kIdFileEntry)
    return Fail(tag.Id == kIdExtendedFileEntry ? FailReason::ExtendedFileEntry : FailReason::TagIdentifier);
  item.IcbTag.Parse(p + kFeIcbTag);
  if (item.IcbTag.FileType != kFileTypeDirectory && item.IcbTag.FileType != kFileTypeFile)
    return Fail(FailReason::UnsupportedFileType);
  item.Uid = GetLe32(p + kFeUid);
  item.Gid = GetLe32(p + kFeGid);
  item.Permissions = GetLe32(p + kFePermissions);
  item.LinkCount = GetLe16(p + kFeLinkCount);
  item.Size = GetLe64(p + kFeInfoLength);
  item.NumLogBlocksRecorded = GetLe64(p + kFeBlocksRecorded);
  item.AccessTime.Parse(p + kFeAccessTime);
  item.ModificationTime.Parse(p + kFeModificationTime);
  item.AttributeTime.Parse(p + kFeAttributeTime);

  const UInt32 eaLength = GetLe32(p + kFeEaLength);
  const UInt32 adLength = GetLe32(p + kFeAdLength);
  // Extended attributes, then the descriptors, inside the one block.
  if (eaLength % 4 != 0 || eaLength > size - kFeFixedSize)
    return Fail(FailReason::BadFileEntry);
  const UInt32 pos = kFeFixedSize + eaLength;
  if (adLength > size - pos)
    return Fail(FailReason::BadFileEntry);
  const Byte *ad = p + pos;
  switch (item.IcbTag.AdKind()) {
    case kAdInline:
      item.IsInline = true;
      item.InlineData.CopyFrom(ad, adLength);
      return true;
    case kAdExtended:
      return Fail(FailReason::BadAllocation);
    default:
      return Check(ParseExtents(ad, adLength, item.IcbTag.AdKind() == kAdLong, icb.PartitionRef, item));
  }
}

bool CVolumeReader::ReadFileEntry(int volIndex, int fileSetIndex, const CLongAd &icb, int depthLeft) {
  if (Items.Size() > kMaxItems)
    return Fail(FailReason::TooManyEntries);
  CItem &item = Items.AddNew();
  const UInt32 length = icb.GetLength();
  if (length != LogVols[(unsigned)volIndex].BlockSize)
    return Fail(FailReason::BadFileEntry);
  if (!Check(ExtentCheck(volIndex, icb.PartitionRef, icb.BlockPos, length)))
    return false;
  const CPartition &partition = Partitions[(unsigned)PartitionIndexOf(volIndex, icb.PartitionRef)];
  const Byte *entry;
  if (!StreamResult(_readAhead.View(Stream, ImageSize,
                                    BlockOffset(partition, LogVols[(unsigned)volIndex], icb.BlockPos), length,
                                    _entryBlock, entry)))
    return false;
  if (!ParseFileEntry(icb, item, entry, length))
    return false;
  if (item.IsDir())
    return ReadDirectory(volIndex, fileSetIndex, item, depthLeft);
  if (item.Extents.Size() > (UInt32)(kMaxExtents - NumExtents))
    return Fail(FailReason::TooManyEntries);
  NumExtents += (Int32)item.Extents.Size();
  if (item.InlineData.Size() > kMaxTotalBytes - TotalInlineBytes)
    return Fail(FailReason::TooManyEntries);
  TotalInlineBytes += item.InlineData.Size();
  // A file's data are read only when they are asked for.
  return true;
}

bool CVolumeReader::ReadDirectory(int volIndex, int fileSetIndex, CItem &dir, int depthLeft) {
  if (dir.GetChunkSize() != dir.Size)
    return Fail(FailReason::BadAllocation);
  if (!ItemExtentsInPartition(volIndex, dir))
    return Fail(FailReason::ExtentOutsidePartition);
  if (dir.Size > ImageSize - DirectoryBytes)
    return Fail(FailReason::DirectoryBudget);
  DirectoryBytes += dir.Size;
  CByteBuffer data;
  if (!ReadItemData(volIndex, dir, data))
    return false;
  dir.Size = 0;
  dir.Extents.ClearAndFree();
  dir.InlineData.Free();
  for (size_t q = 0; q < data.Size();) {
    CFileIdentDesc fid;
    size_t processed;
    if (!Check(fid.Parse(data + q, data.Size() - q, processed)))
      return false;
    q += processed;
    if (fid.FileCharacteristics & kCharParent)
      continue;
    TotalNameBytes += fid.Identifier.Size();
    if (TotalNameBytes > kMaxTotalBytes)
      return Fail(FailReason::TooManyEntries);
    dir.SubFiles.Add((Int32)Files.Size());
    if (Files.Size() > kMaxFiles)
      return Fail(FailReason::TooManyEntries);
    CFile &file = Files.AddNew();
    file.FileCharacteristics = fid.FileCharacteristics;
    file.Identifier.Bytes = Names.Add(fid.Identifier.Bytes, fid.Identifier.Length);
    file.Identifier.Length = fid.Identifier.Length;
    if (!LoadFileItem(volIndex, fileSetIndex, fid.Icb, depthLeft))
      return false;
  }
  return true;
}

bool CVolumeReader::BuildRefs(CFileSet &fileSet, Int32 fileIndex, Int32 parentRef, int depthLeft) {
  if (NumRefs % kCancelRefsStep == 0 && Progress) {
    const HRESULT result = Progress->CheckCancel();
    if (result != S_OK)
      return Fail(FailReason::Cancelled, result);
  }
  if (depthLeft == 0)
    return Fail(FailReason::TooDeep);
  if (NumRefs >= kMaxRefs || (UInt64)NumRefs >= ImageSize / kMinFidSize)
    return Fail(FailReason::TooManyEntries);
  NumRefs++;
  const Int32 refIndex = (Int32)fileSet.Refs.Size();
  fileSet.Refs.Add(CRef{parentRef, fileIndex});
  const CItem &item = Items[(unsigned)Files[(unsigned)fileIndex].ItemIndex];
  for (const Int32 sub : item.SubFiles)
    if (!BuildRefs(fileSet, sub, refIndex, depthLeft - 1))
      return false;
  return true;
}

}  // namespace NUdf
}  // namespace NArchive
