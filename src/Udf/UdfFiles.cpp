// File entries, directories of File Identifier Descriptors and the
// reference tree.
#include "../platform/Builtins.h"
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
const size_t kMaxHeldExtents = 0x7FFFFFFF;
const UInt64 kMaxTotalBytes = (UInt64)1 << 33;  // file names, and inline data of files
const unsigned kProgressFilesStep = 100;
const Int32 kCancelRefsStep = 10000;
// The ItemByLocation value of an entry whose reading has not finished.
const UInt32 kBeingRead = 0xFFFFFFFF;
// The smallest directory entry: 38 bytes and their padding.
const UInt64 kMinFidSize = 40;

// Where a File Entry and an Extended File Entry keep the fields that
// differ between them.
struct CEntryLayout {
  unsigned BlocksRecorded, AccessTime, ModificationTime, AttributeTime, CreationTime;
  unsigned EaLength, AdLength, FixedSize;
};
const CEntryLayout kFileEntryLayout = {kFeBlocksRecorded, kFeAccessTime,  kFeModificationTime, kFeAttributeTime, 0,
                                       kFeEaLength,       kFeAdLength,    kFeFixedSize};
const CEntryLayout kExtendedEntryLayout = {kEfeBlocksRecorded, kEfeAccessTime, kEfeModificationTime,
                                           kEfeAttributeTime,  kEfeCreationTime, kEfeEaLength,
                                           kEfeAdLength,       kEfeFixedSize};

// The ItemByLocation value of an entry that could not be read, with the
// reason in its low byte.
const UInt32 kDamaged = 0xFFFFFE00;

// The kinds of entry served; the rest only where every revision is read.
bool IsServedType(Byte type, bool allRevisions) {
  if (type == kFileTypeDirectory || type == kFileTypeFile)
    return true;
  if (!allRevisions)
    return false;
  switch (type) {
    case kFileTypeUnspecified:
    case kFileTypeRealTime:
    case kFileTypeBlockDevice:
    case kFileTypeCharDevice:
    case kFileTypeFifo:
    case kFileTypeSocket:
    case kFileTypeSymlink:
      return true;
    default:
      return false;
  }
}

// A device's numbers from the attributes ECMA-167 defines, which lie
// between the header and the implementation's own; anything malformed is
// passed over, as the attributes are not needed to read the entry.
void ParseDeviceAttribute(const Byte *ea, UInt32 size, CItem &item) {
  CTag tag;
  if (size < kEahSize || tag.Parse(ea, size) != FailReason::None || tag.Id != kIdExtendedAttributeHeader)
    return;
  UInt32 end = GetLe32(ea + kEahImplementationLocation);
  if (end > size)
    end = size;
  for (UInt32 pos = kEahSize; pos < end && end - pos >= kEaFixedSize;) {
    const UInt32 length = GetLe32(ea + pos + kEaLength);
    // Each attribute lies inside the space, so the walk ends.
    if (length < kEaFixedSize || length > end - pos)
      return;
    if (GetLe32(ea + pos + kEaType) == kEaTypeDevice && length >= kEaDeviceSize) {
      item.HasDevice = true;
      item.DeviceMajor = GetLe32(ea + pos + kEaDeviceMajor);
      item.DeviceMinor = GetLe32(ea + pos + kEaDeviceMinor);
      return;
    }
    pos += length;
  }
}

// Where the File Entries of a directory's next entries lie: while each
// follows the one before in the image, a few blocks on at most, one read
// takes them all, and no read takes bytes beyond them. The entries are
// looked at here without their checks, which come when each is parsed.
class CEntryRun {
 public:
  CEntryRun(const Byte *data, size_t size, UInt32 blockSize) : _data(data), _size(size), _blockSize(blockSize) {}

  // The bytes from the File Entry of the directory entry at pos, whose ICB
  // is icb, that the reads of it and the entries after it will take.
  UInt32 Ahead(size_t pos, const CLongAd &icb) {
    if (!(pos < _scannedEnd && icb.PartitionRef == _partitionRef && icb.BlockPos >= _first &&
          icb.BlockPos <= _last))
      Scan(pos, icb);
    const UInt64 bytes = (UInt64)(_last - icb.BlockPos + 1) * _blockSize;
    return bytes < CReadAhead::kWindowSize ? (UInt32)bytes : CReadAhead::kWindowSize;
  }

 private:
  // Blocks between two entries' File Entries that a read may take along.
  static const UInt32 kMaxGap = 3;

  const Byte *_data;
  size_t _size;
  UInt32 _blockSize;
  size_t _scannedEnd = 0;  // the end of the last entry in the run
  UInt16 _partitionRef = 0;
  UInt32 _first = 0, _last = 0;

  // The end of the entry at pos, padding included, or 0 where it does not
  // lie in the data.
  size_t EntryEnd(size_t pos) const {
    if (_size - pos < kFidFixedSize)
      return 0;
    size_t end = pos + kFidFixedSize + GetLe16(_data + pos + kFidImpUseLength) + _data[pos + kFidIdLength];
    end = (end + kFidAlignment - 1) / kFidAlignment * kFidAlignment;
    return end <= _size ? end : 0;
  }

  void Scan(size_t pos, const CLongAd &icb) {
    _partitionRef = icb.PartitionRef;
    _first = _last = icb.BlockPos;
    _scannedEnd = EntryEnd(pos);
    const UInt32 maxBlocks = CReadAhead::kWindowSize / _blockSize;
    for (size_t q = _scannedEnd; q != 0 && q < _size;) {
      const size_t end = EntryEnd(q);
      if (end == 0 || GetLe16(_data + q + kTagId) != kIdFileIdent)
        return;
      if (!(_data[q + kFidCharacteristics] & kCharParent)) {
        CLongAd next;
        next.Parse(_data + q + kFidIcb);
        if (next.PartitionRef != _partitionRef || next.GetLength() != _blockSize || next.BlockPos <= _last ||
            next.BlockPos - _last > kMaxGap + 1 || next.BlockPos - _first >= maxBlocks)
          return;
        _last = next.BlockPos;
      }
      _scannedEnd = q = end;
    }
  }
};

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

// The item's descriptors are the last ones held once it is read; those of
// an item read for its data alone (a directory, a table) need not stay.
void CVolumeReader::DropExtents(CItem &item) {
  if ((size_t)item.Extents.First + item.Extents.Count == AllExtents.size())
    AllExtents.resize(item.Extents.First);
  item.Extents.Count = 0;
}

// Every descriptor is kept as it stands, whatever its length or type; a
// short_ad takes the partition of the ICB that holds it. Where every
// revision is read, a descriptor of the next extent leads to the
// Allocation Extent Descriptor that continues the list.
FailReason CVolumeReader::ParseExtents(int volIndex, const Byte *ad, UInt32 adLength, bool isLong,
                                       UInt32 icbPartitionRef, CItem &item) {
  const UInt32 step = isLong ? kLongAdSize : kShortAdSize;
  item.Extents = CExtentRun{(UInt32)AllExtents.size(), 0};
  const FailReason reason = ParseExtentList(volIndex, ad, adLength, step, icbPartitionRef, item);
  // A damaged list leaves nothing behind.
  if (reason != FailReason::None)
    DropExtents(item);
  return reason;
}

FailReason CVolumeReader::ParseExtentList(int volIndex, const Byte *ad, UInt32 adLength, UInt32 step,
                                          UInt32 icbPartitionRef, CItem &item) {
  const bool isLong = step == kLongAdSize;
  CByteBuffer extent;
  for (;;) {
    bool next = false;
    CMyExtent e = {};
    for (UInt32 q = 0; q < adLength; q += step) {
      // No descriptor is taken from a partial one at the end.
      if (adLength - q < step)
        return FailReason::BadAllocation;
      if (isLong) {
        CLongAd longAd;
        longAd.Parse(ad + q);
        e = CMyExtent{longAd.BlockPos, longAd.LengthAndType, longAd.PartitionRef};
      } else {
        CShortAd shortAd;
        shortAd.Parse(ad + q);
        e = CMyExtent{shortAd.BlockPos, shortAd.LengthAndType, icbPartitionRef};
      }
      if (Options.AllRevisions && e.GetType() == kExtentNextAllocation) {
        next = true;
        break;
      }
      // The list's places fit in its 32-bit run.
      if (AllExtents.size() >= kMaxHeldExtents)
        return FailReason::TooManyEntries;
      AllExtents.push_back(e);
      item.Extents.Count++;
    }
    if (!next)
      return FailReason::None;
    const int p = PartitionIndexOf(volIndex, e.PartitionRef);
    if (p < 0)
      return FailReason::BadPartitionReference;
    // Each allocation extent is read once in the whole volume: a chain that
    // comes back, or two lists that share one, are refused.
    UInt32 seen;
    if (LogVols[(unsigned)volIndex].PartitionMaps[e.PartitionRef].ExtentByLocation.FindOrSet(e.BlockPos, 0, seen))
      return FailReason::AllocationLoop;
    const UInt32 length = e.GetLength();
    if (length < kAedFixedSize || length > LogVols[(unsigned)volIndex].BlockSize)
      return FailReason::BadAllocation;
    RETURN_IF_FAILED(ExtentCheck(volIndex, e.PartitionRef, e.BlockPos, length));
    extent.Alloc(length);
    RETURN_IF_FAILED(ReadBlocks(volIndex, e.PartitionRef, e.BlockPos, length, extent));
    CTag tag;
    RETURN_IF_FAILED(tag.Parse(extent, length));
    if (tag.Id != kIdAllocationExtent)
      return FailReason::TagIdentifier;
    adLength = GetLe32(extent + kAedAdLength);
    if (adLength > length - kAedFixedSize)
      return FailReason::BadAllocation;
    ad = extent + kAedFixedSize;
  }
}

FailReason CVolumeReader::LoadFileItem(int volIndex, int fileSetIndex, const CLongAd &icb, int depthLeft,
                                       UInt32 ahead) {
  if (Files.Size() % kProgressFilesStep == 0 && Progress)
    RETURN_IF_FAILED(ProgressResult(Progress->ReportCompleted(Files.Size())));
  if (depthLeft == 0)
    return FailReason::TooDeep;
  const int p = PartitionIndexOf(volIndex, icb.PartitionRef);
  if (p < 0)
    return FailReason::BadPartitionReference;
  // A physical map's blocks are its partition's; a mapped partition has
  // blocks of its own.
  CPartitionMap &map = LogVols[(unsigned)volIndex].PartitionMaps[icb.PartitionRef];
  CLocationMap &itemByLocation = map.Kind == EMapKind::Physical ? Partitions[(unsigned)p].ItemByLocation : map.ItemByLocation;
  CFile &file = Files.Back();
  UInt32 value;
  if (itemByLocation.FindOrSet(icb.BlockPos, kBeingRead, value)) {
    // Still being read: the entry is one of the directories above.
    if (value == kBeingRead)
      return FailReason::DirectoryLoop;
    if (value >= kDamaged)
      return (FailReason)(value - kDamaged);
    file.ItemIndex = (Int32)value;
    file.ItemIsDir = Items[value].IsDir();
    return FailReason::None;
  }
  const UInt32 itemIndex = Items.Size();
  file.ItemIndex = (Int32)itemIndex;
  const FailReason reason = ReadFileEntry(volIndex, fileSetIndex, icb, depthLeft - 1, ahead);
  if (reason != FailReason::None) {
    // Another entry naming it meets the same reason without reading again.
    if (Recoverable(reason))
      itemByLocation.Set(icb.BlockPos, kDamaged + (UInt32)reason);
    return reason;
  }
  file.ItemIsDir = Items[itemIndex].IsDir();
  return itemByLocation.Set(icb.BlockPos, itemIndex) ? FailReason::None : FailReason::DirectoryLoop;
}

FailReason CVolumeReader::ParseFileEntry(int volIndex, const CLongAd &icb, CItem &item, const Byte *p,
                                         UInt32 size) {
  CTag tag;
  RETURN_IF_FAILED(tag.Parse(p, size));
  const bool extended = tag.Id == kIdExtendedFileEntry;
  if (tag.Id != kIdFileEntry && !(extended && Options.AllRevisions))
    return extended ? FailReason::ExtendedFileEntry : FailReason::TagIdentifier;
  const CEntryLayout &layout = extended ? kExtendedEntryLayout : kFileEntryLayout;
  item.IcbTag.Parse(p + kFeIcbTag);
  item.Uid = GetLe32(p + kFeUid);
  item.Gid = GetLe32(p + kFeGid);
  item.Permissions = GetLe32(p + kFePermissions);
  item.LinkCount = GetLe16(p + kFeLinkCount);
  item.Size = GetLe64(p + kFeInfoLength);
  item.NumLogBlocksRecorded = GetLe64(p + layout.BlocksRecorded);
  item.AccessTime.Parse(p + layout.AccessTime);
  item.ModificationTime.Parse(p + layout.ModificationTime);
  item.AttributeTime.Parse(p + layout.AttributeTime);
  item.HasCreationTime = extended;
  if (extended)
    item.CreationTime.Parse(p + layout.CreationTime);

  const UInt32 eaLength = GetLe32(p + layout.EaLength);
  const UInt32 adLength = GetLe32(p + layout.AdLength);
  // Extended attributes, then the descriptors, inside the one block.
  if (eaLength % 4 != 0 || eaLength > size - layout.FixedSize)
    return FailReason::BadFileEntry;
  const UInt32 pos = layout.FixedSize + eaLength;
  if (adLength > size - pos)
    return FailReason::BadFileEntry;
  if (Options.AllRevisions &&
      (item.IcbTag.FileType == kFileTypeBlockDevice || item.IcbTag.FileType == kFileTypeCharDevice))
    ParseDeviceAttribute(p + layout.FixedSize, eaLength, item);
  const Byte *ad = p + pos;
  switch (item.IcbTag.AdKind()) {
    case kAdInline:
      item.IsInline = true;
      item.InlineData.CopyFrom(ad, adLength);
      return FailReason::None;
    case kAdExtended: return FailReason::BadAllocation;
    default:
      return ParseExtents(volIndex, ad, adLength, item.IcbTag.AdKind() == kAdLong, icb.PartitionRef, item);
  }
}

FailReason CVolumeReader::ReadFileEntry(int volIndex, int fileSetIndex, const CLongAd &icb, int depthLeft,
                                        UInt32 ahead) {
  if (Items.Size() > kMaxItems)
    return FailReason::TooManyEntries;
  CItem &item = Items.AddNew();
  const UInt32 blockSize = LogVols[(unsigned)volIndex].BlockSize;
  // An ICB of strategy 4096 (ECMA-167 4/A.6) spans two blocks: its first
  // holds the entry.
  const bool icbFits = icb.GetLength() == blockSize ||
                       (Options.AllRevisions && icb.GetLength() > blockSize && icb.GetLength() % blockSize == 0);
  if (!icbFits)
    return FailReason::BadFileEntry;
  const UInt32 length = blockSize;
  RETURN_IF_FAILED(ExtentCheck(volIndex, icb.PartitionRef, icb.BlockPos, icb.GetLength()));
  const CLongAd entryBlock = {length, icb.BlockPos, icb.PartitionRef};
  const Byte *entry;
  RETURN_IF_FAILED(ViewBlock(volIndex, entryBlock, entry, false, ahead));
  const FailReason parsed = ParseFileEntry(volIndex, icb, item, entry, length);
  if (parsed != FailReason::None) {
    // A metadata partition's mirror holds a copy of every entry.
    const CPartitionMap &map = LogVols[(unsigned)volIndex].PartitionMaps[icb.PartitionRef];
    if (map.Kind != EMapKind::Metadata || map.Mirror.IsEmpty() || !Recoverable(parsed))
      return parsed;
    item = CItem();
    RETURN_IF_FAILED(ViewBlock(volIndex, entryBlock, entry, true));
    RETURN_IF_FAILED(ParseFileEntry(volIndex, icb, item, entry, length));
  }
  if (!IsServedType(item.IcbTag.FileType, Options.AllRevisions))
    return FailReason::UnsupportedFileType;
  if (item.IsDir())
    return ReadDirectory(volIndex, fileSetIndex, item, depthLeft);
  if (item.Extents.Size() > (UInt32)(kMaxExtents - NumExtents))
    return FailReason::TooManyEntries;
  NumExtents += (Int32)item.Extents.Size();
  if (item.InlineData.Size() > kMaxTotalBytes - TotalInlineBytes)
    return FailReason::TooManyEntries;
  TotalInlineBytes += item.InlineData.Size();
  // A file's data are read only when they are asked for.
  return FailReason::None;
}

FailReason CVolumeReader::ReadDirectory(int volIndex, int fileSetIndex, CItem &dir, int depthLeft) {
  if (ChunkSize(dir) != dir.Size)
    return FailReason::BadAllocation;
  if (!ItemExtentsInPartition(volIndex, dir))
    return FailReason::ExtentOutsidePartition;
  if (dir.Size > ImageSize - DirectoryBytes)
    return FailReason::DirectoryBudget;
  DirectoryBytes += dir.Size;
  CByteBuffer data;
  RETURN_IF_FAILED(ReadItemData(volIndex, dir, data));
  dir.Size = 0;
  DropExtents(dir);
  dir.InlineData.Free();
  CEntryRun run(data, data.Size(), LogVols[(unsigned)volIndex].BlockSize);
  for (size_t q = 0; q < data.Size();) {
    const size_t at = q;
    CFileIdentDesc fid;
    size_t processed;
    const FailReason damage = fid.Parse(data + q, data.Size() - q, processed);
    if (damage != FailReason::None) {
      // The entries before the damage stay.
      if (!Recoverable(damage))
        return damage;
      dir.Skipped.Add(CSkippedEntry{-1, damage});
      NumSkipped++;
      return FailReason::None;
    }
    q += processed;
    if (fid.FileCharacteristics & kCharParent)
      continue;
    TotalNameBytes += fid.Identifier.Size();
    if (TotalNameBytes > kMaxTotalBytes)
      return FailReason::TooManyEntries;
    // Small lists double: they would grow one by one otherwise. Large ones
    // grow as lists do, by a quarter.
    const unsigned kDoublingEnd = 1024;
    if (dir.SubFiles.Size() == dir.SubFiles.Capacity() && dir.SubFiles.Size() < kDoublingEnd)
      dir.SubFiles.Reserve(dir.SubFiles.Size() < 8 ? 8 : 2 * dir.SubFiles.Size());
    dir.SubFiles.Add((Int32)Files.Size());
    if (Files.Size() > kMaxFiles)
      return FailReason::TooManyEntries;
    CFile &file = Files.AddNew();
    file.FileCharacteristics = fid.FileCharacteristics;
    file.Identifier.Bytes = Names.Add(fid.Identifier.Bytes, fid.Identifier.Length);
    file.Identifier.Length = fid.Identifier.Length;
    const UInt32 ahead = run.Ahead(at, fid.Icb);
    PrefetchEntry(volIndex, fid.Icb, ahead);
    const FailReason reason = LoadFileItem(volIndex, fileSetIndex, fid.Icb, depthLeft, ahead);
    if (reason != FailReason::None) {
      if (!Recoverable(reason))
        return reason;
      // The entry stays out of the tree, and its reason with the directory.
      dir.Skipped.Add(CSkippedEntry{dir.SubFiles.Back(), reason});
      NumSkipped++;
      dir.SubFiles.Delete(dir.SubFiles.Size() - 1);
    }
  }
  return FailReason::None;
}

FailReason CVolumeReader::BuildRefs(CFileSet &fileSet, Int32 fileIndex, Int32 parentRef, int depthLeft) {
  if (NumRefs % kCancelRefsStep == 0 && Progress)
    RETURN_IF_FAILED(ProgressResult(Progress->CheckCancel()));
  if (depthLeft == 0)
    return FailReason::TooDeep;
  if (NumRefs >= kMaxRefs || (UInt64)NumRefs >= ImageSize / kMinFidSize)
    return FailReason::TooManyEntries;
  NumRefs++;
  const Int32 refIndex = (Int32)fileSet.Refs.Size();
  fileSet.Refs.Add(CRef{parentRef, fileIndex});
  const CFile &file = Files[(unsigned)fileIndex];
  if (!file.ItemIsDir)
    return FailReason::None;
  const CItem &item = Items[(unsigned)file.ItemIndex];
  // The entries' items lie apart in memory: those of directories are asked
  // for ahead.
  const unsigned kPrefetchDistance = 8;
  const unsigned count = item.SubFiles.Size();
  for (unsigned k = 0; k < count; k++) {
    if (k + kPrefetchDistance < count) {
      const CFile &ahead = Files[(unsigned)item.SubFiles[k + kPrefetchDistance]];
      if (ahead.ItemIsDir)
        NPlatform::Prefetch(&Items[(unsigned)ahead.ItemIndex]);
    }
    RETURN_IF_FAILED(BuildRefs(fileSet, item.SubFiles[k], refIndex, depthLeft - 1));
  }
  return FailReason::None;
}

}  // namespace NUdf
}  // namespace NArchive
