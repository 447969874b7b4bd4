// The volume structure: anchor, volume descriptor sequence, partition
// binding and the file set of each logical volume.
#include "UdfReader.h"

#include <cstring>

#include "../stream/StreamUtils.h"
#include "UdfDString.h"
#include "UdfTag.h"

namespace NArchive {
namespace NUdf {

using namespace NLayout;

namespace {

const int kSectorSizeLogFirst = 11;
const int kSectorSizeLogLast = 8;
const int kSectorSizeLogStep = 3;
const unsigned kMaxPartitions = 64;
const unsigned kMaxLogVols = 64;
const UInt32 kMaxPartitionMaps = 64;
const UInt32 kMinBlockSize = 512;
const UInt32 kMaxBlockSize = (UInt32)1 << 30;
const int kMaxDepth = 1024;
// OSTA UDF 2.1.5.2: the domain of every UDF logical volume and file set.
const char kUdfDomain[] = "*OSTA UDF Compliant";
// Sector sizes tried beyond the last sector's 2048 and 256 bytes, most
// common first: 2048 for optical media, 512 for hard discs, then the rest
// mkudffs writes.
const int kAnySectorSizeLogs[] = {11, 9, 12, 10, 13, 14, 15};
// OSTA UDF 2.2.3: anchors at 256, N-256 and N-1; 512 on unclosed
// sequential media.
const UInt64 kFirstAnchor = 256;
const UInt64 kPacketAnchor = 512;
bool HasId(const Byte *regid, const char *id, size_t length) {
  return std::memcmp(regid + kRegIdIdentifier, id, length) == 0;
}

}  // namespace

HRESULT CVolumeReader::Open(IInStream *stream, CProgressVirt *progress, const CReadOptions &options) {
  Options = options;
  Progress = progress;
  Stream = stream;
  _callResult = S_OK;
  _readAhead.Free();
  try {
    Failure = ReadVolumeStructure();
  } catch (...) {
    Clear();
    Failure = FailReason::OutOfMemory;
    _callResult = S_OK;
  }
  _readAhead.Free();
  if (Failure == FailReason::None)
    return S_OK;
  return _callResult != S_OK ? _callResult : S_FALSE;
}

void CVolumeReader::Clear() {
  Partitions.Clear();
  LogVols.Clear();
  Items.Clear();
  Files.Clear();
  Names.Clear();
  std::vector<CMyExtent>().swap(AllExtents);
  PrimaryVolume = CPrimaryVolume();
  TotalNameBytes = 0;
  NumRefs = 0;
  NumExtents = 0;
  TotalInlineBytes = 0;
  DirectoryBytes = 0;
  NumSkipped = 0;
}

// Damage of one entry, as opposed to the volume's structure, the bounds or
// the stream: the entry can be left out. A short read is the image ending
// early, which is damage too.
bool CVolumeReader::Recoverable(FailReason reason) const {
  if (!Options.AllRevisions)
    return false;
  switch (reason) {
    case FailReason::ReadError:
    case FailReason::TooManyEntries:
    case FailReason::DirectoryBudget:
    case FailReason::TooDeep:
    case FailReason::OutOfMemory:
    case FailReason::Cancelled:
      return false;
    default:
      return true;
  }
}

// A short read is the image ending early; anything else the stream's own
// error.
FailReason CVolumeReader::StreamResult(HRESULT result) {
  if (result == S_OK)
    return FailReason::None;
  _callResult = result;
  return result == S_FALSE ? FailReason::Truncated : FailReason::ReadError;
}

FailReason CVolumeReader::ProgressResult(HRESULT result) {
  if (result == S_OK)
    return FailReason::None;
  _callResult = result;
  return FailReason::Cancelled;
}

FailReason CVolumeReader::ReadImage(UInt64 offset, UInt32 size, Byte *dest) {
  RETURN_IF_FAILED(StreamResult(Stream->Seek((Int64)offset, NPlatform::kFileBegin, nullptr)));
  return StreamResult(ReadExact(Stream, dest, size));
}

FailReason CVolumeReader::ReadVolumeStructure() {
  Clear();
  RETURN_IF_FAILED(StreamResult(Stream->Seek(0, NPlatform::kFileEnd, &ImageSize)));
  if (Options.ImageFile && Options.ImageFile->IsOpen() && Options.ImageFile->Size() == ImageSize)
    _readAhead.SetFile(Options.ImageFile);
  CByteBuffer sector;
  RETURN_IF_FAILED(FindAnchor(sector));
  const UInt32 sequence = GetLe32(sector + kAnchorMainSequence + kExtentAdLocation);
  const UInt32 reserve = GetLe32(sector + kAnchorReserveSequence + kExtentAdLocation);
  const FailReason main = ReadSequence(sequence, sector);
  if (main != FailReason::None) {
    // The reserve sequence is a copy of the main one, for when it is damaged.
    if (!Recoverable(main) || reserve == sequence)
      return main;
    Partitions.Clear();
    LogVols.Clear();
    PrimaryVolume = CPrimaryVolume();
    RETURN_IF_FAILED(ReadSequence(reserve, sector));
  }
  UInt64 totalBytes = 0;
  RETURN_IF_FAILED(BindPartitions(totalBytes));
  for (unsigned i = 0; i < LogVols.Size(); i++)
    RETURN_IF_FAILED(LoadMapTables((int)i));
  if (Progress)
    RETURN_IF_FAILED(ProgressResult(Progress->ReportTotal(totalBytes)));
  for (unsigned i = 0; i < LogVols.Size(); i++)
    RETURN_IF_FAILED(ReadFileSet((int)i));
  return FailReason::None;
}

// Only the last sector is looked at, as 2048 and then as 256 bytes.
FailReason CVolumeReader::FindAnchor(CByteBuffer &sector) {
  for (SectorSizeLog = kSectorSizeLogFirst; SectorSizeLog >= kSectorSizeLogLast;
       SectorSizeLog -= kSectorSizeLogStep) {
    const UInt32 size = (UInt32)1 << SectorSizeLog;
    if (ImageSize < size)
      return FailReason::NoSignature;
    sector.Alloc(size);
    RETURN_IF_FAILED(ReadImage(ImageSize - size, size, sector));
    CTag tag;
    if (tag.Parse(sector, size) == FailReason::None && tag.Id == kIdAnchor)
      return FailReason::None;
  }
  return Options.AllRevisions ? FindAnchorAnywhere(sector) : FailReason::NoSignature;
}

// An anchor counts where it names its own sector, which also tells the
// sector size.
FailReason CVolumeReader::FindAnchorAnywhere(CByteBuffer &sector) {
  for (const int sizeLog : kAnySectorSizeLogs) {
    SectorSizeLog = sizeLog;
    const UInt32 size = (UInt32)1 << sizeLog;
    const UInt64 count = ImageSize >> sizeLog;
    const UInt64 places[] = {kFirstAnchor, count > kFirstAnchor ? count - kFirstAnchor : count, count - 1,
                             kPacketAnchor};
    sector.Alloc(size);
    for (const UInt64 place : places) {
      if (count == 0 || place >= count)
        continue;
      RETURN_IF_FAILED(ReadImage(place << sizeLog, size, sector));
      CTag tag;
      if (tag.Parse(sector, size) == FailReason::None && tag.Id == kIdAnchor &&
          GetLe32(sector + kTagLocation) == place)
        return FailReason::None;
    }
  }
  return FailReason::NoSignature;
}

// Runs to the Terminating Descriptor; a sequence without one ends at the
// first bad tag or at the end of the image.
FailReason CVolumeReader::ReadSequence(UInt32 location, CByteBuffer &sector) {
  for (UInt64 n = location;; n++) {
    RETURN_IF_FAILED(ReadImage(n << SectorSizeLog, (UInt32)sector.Size(), sector));
    CTag tag;
    RETURN_IF_FAILED(tag.Parse(sector, sector.Size()));
    if (tag.Id == kIdTerminating)
      return FailReason::None;
    if (tag.Id == kIdPrimaryVolume)
      AddPrimaryVolume(sector, sector.Size());
    if (tag.Id == kIdPartition)
      RETURN_IF_FAILED(AddPartition(sector));
    if (tag.Id == kIdLogicalVolume)
      RETURN_IF_FAILED(AddLogVol(sector, sector.Size()));
  }
}

// Only the first counts; later ones are copies or updates the reader does
// not rank. A 256-byte sector does not hold these fields.
void CVolumeReader::AddPrimaryVolume(const Byte *p, size_t size) {
  if (PrimaryVolume.Present || size < kPvdRecordingTime + kTimestampSize)
    return;
  PrimaryVolume.Present = true;
  std::memcpy(PrimaryVolume.VolumeId, p + kPvdVolumeId, kPvdVolumeIdSize);
  std::memcpy(PrimaryVolume.VolumeSetId, p + kPvdVolumeSetId, kPvdVolumeSetIdSize);
  std::memcpy(PrimaryVolume.ApplicationId, p + kPvdApplicationId + kRegIdIdentifier, kRegIdIdentifierSize);
  PrimaryVolume.RecordingTime.Parse(p + kPvdRecordingTime);
}

FailReason CVolumeReader::AddPartition(const Byte *p) {
  if (Partitions.Size() >= kMaxPartitions)
    return FailReason::TooManyEntries;
  CPartition &partition = Partitions.AddNew();
  partition.PartitionNumber = GetLe16(p + kPdNumber);
  partition.StartSector = GetLe32(p + kPdStart);
  partition.LengthInSectors = GetLe32(p + kPdLength);
  return FailReason::None;
}

FailReason CVolumeReader::AddLogVol(const Byte *p, size_t size) {
  if (LogVols.Size() >= kMaxLogVols)
    return FailReason::TooManyEntries;
  // A 256-byte sector ends inside the file set location: those fields were
  // never read.
  if (size < kLvdFixedEnd)
    return FailReason::BadDescriptor;
  CLogVol &vol = LogVols.AddNew();
  std::memcpy(vol.Identifier, p + kLvdIdentifier, kLvdIdentifierSize);
  vol.BlockSize = GetLe32(p + kLvdBlockSize);
  if (vol.BlockSize < kMinBlockSize || vol.BlockSize > kMaxBlockSize)
    return FailReason::BadBlockSize;
  const Byte *domain = p + kLvdDomainId;
  if (HasId(domain, kUdfDomain, sizeof kUdfDomain - 1))
    vol.UdfRevision = GetLe16(domain + kRegIdSuffix);
  vol.FileSetLocation.Parse(p + kLvdFileSetLocation);
  const UInt32 numMaps = GetLe32(p + kLvdNumMaps);
  if (numMaps > kMaxPartitionMaps)
    return FailReason::TooManyEntries;
  size_t pos = kLvdMaps;
  for (UInt32 i = 0; i < numMaps; i++) {
    // Each map's type and length, then the map, must lie in the sector.
    if (pos + 2 > size)
      return FailReason::BadDescriptor;
    const Byte type = p[pos + kMapType];
    const size_t length = p[pos + kMapLength];
    if (pos + length > size)
      return FailReason::BadDescriptor;
    // Virtual, sparable and metadata partitions (type 2) only where asked.
    if (type != kMapTypePhysical && !(Options.AllRevisions && type == kMapTypeOther))
      return FailReason::UnsupportedPartitionMap;
    if (pos + kMapMinSize > size)
      return FailReason::BadDescriptor;
    CPartitionMap &map = vol.PartitionMaps.AddNew();
    map.Type = type;
    if (type == kMapTypeOther) {
      RETURN_IF_FAILED(AddOtherMap(map, p + pos, length));
    } else {
      map.PartitionNumber = GetLe16(p + pos + kMapPartitionNumber);
    }
    pos += length;
  }
  // A virtual or metadata map addresses the blocks of the physical map of
  // its partition.
  for (unsigned m = 0; m < vol.PartitionMaps.Size(); m++) {
    CPartitionMap &map = vol.PartitionMaps[m];
    if (map.Kind == EMapKind::Physical || map.Kind == EMapKind::Sparable) {
      map.PhysicalRef = (Int32)m;
      continue;
    }
    for (unsigned k = 0; k < vol.PartitionMaps.Size() && map.PhysicalRef < 0; k++) {
      const CPartitionMap &other = vol.PartitionMaps[k];
      if ((other.Kind == EMapKind::Physical || other.Kind == EMapKind::Sparable) &&
          other.PartitionNumber == map.PartitionNumber)
        map.PhysicalRef = (Int32)k;
    }
    if (map.PhysicalRef < 0)
      return FailReason::UnsupportedPartitionMap;
  }
  return FailReason::None;
}

// Each map claims the first partition of its number; a partition claimed
// twice, or a number that no descriptor has, refuses the volume.
FailReason CVolumeReader::BindPartitions(UInt64 &totalBytes) {
  totalBytes = 0;
  for (unsigned i = 0; i < LogVols.Size(); i++) {
    CLogVol &vol = LogVols[i];
    for (unsigned m = 0; m < vol.PartitionMaps.Size(); m++) {
      CPartitionMap &map = vol.PartitionMaps[m];
      unsigned p = 0;
      while (p < Partitions.Size() && Partitions[p].PartitionNumber != map.PartitionNumber)
        p++;
      if (p == Partitions.Size())
        return FailReason::BadPartitionReference;
      CPartition &partition = Partitions[p];
      // The maps of one volume may share a partition where type 2 maps are
      // read: a virtual or metadata map lies over the physical one.
      const bool shared = Options.AllRevisions && partition.VolumeIndex == (Int32)i;
      if (partition.VolumeIndex >= 0 && !shared)
        return FailReason::BadPartitionReference;
      map.PartitionIndex = (Int32)p;
      // No entry lies beyond the image: the blocks it holds are all that a
      // location map keeps in its table.
      const UInt64 blocks = ImageSize / vol.BlockSize + 1;
      const UInt32 range = blocks > 0xFFFFFFFF ? 0xFFFFFFFF : (UInt32)blocks;
      partition.ItemByLocation.SetRange(range);
      map.ItemByLocation.SetRange(range);
      map.ExtentByLocation.SetRange(range);
      if (!shared)
        totalBytes += (UInt64)partition.LengthInSectors << SectorSizeLog;
      partition.VolumeIndex = (Int32)i;
    }
  }
  return FailReason::None;
}

FailReason CVolumeReader::ReadFileSet(int volIndex) {
  const CLogVol &vol = LogVols[(unsigned)volIndex];
  const CLongAd &location = vol.FileSetLocation;
  const UInt32 length = location.GetLength();
  if (length < kFsdMinSize)
    return FailReason::BadDescriptor;
  RETURN_IF_FAILED(ExtentCheck(volIndex, location.PartitionRef, location.BlockPos, length));
  CByteBuffer buffer(length);
  RETURN_IF_FAILED(ReadLongAd(volIndex, location, buffer));
  CTag tag;
  RETURN_IF_FAILED(tag.Parse(buffer, length));
  if (tag.Id != kIdFileSet)
    return FailReason::TagIdentifier;
  CFileSet &fileSet = LogVols[(unsigned)volIndex].FileSets.AddNew();
  fileSet.RecordingTime.Parse(buffer + kFsdRecordingTime);
  fileSet.RootDirIcb.Parse(buffer + kFsdRootIcb);
  buffer.Free();

  const int fileSetIndex = (int)LogVols[(unsigned)volIndex].FileSets.Size() - 1;
  const Int32 rootIndex = (Int32)Files.Size();
  Files.AddNew();
  RETURN_IF_FAILED(LoadFileItem(volIndex, fileSetIndex, fileSet.RootDirIcb, kMaxDepth));
  return BuildRefs(fileSet, rootIndex, -1, kMaxDepth);
}

UString CVolumeReader::GetVolumeName() const {
  UString name;
  for (unsigned i = 0; i < LogVols.Size(); i++) {
    if (i != 0)
      name += u' ';
    name += LogVolName(LogVols[i].Identifier);
  }
  return name;
}

const CFile *CVolumeReader::GetFile(Int32 fileIndex) const {
  if (fileIndex < 0 || (unsigned)fileIndex >= Files.Size())
    return nullptr;
  return &Files[(unsigned)fileIndex];
}

const CItem *CVolumeReader::GetItemOfFile(Int32 fileIndex) const {
  const CFile *file = GetFile(fileIndex);
  if (!file || file->ItemIndex < 0 || (unsigned)file->ItemIndex >= Items.Size())
    return nullptr;
  return &Items[(unsigned)file->ItemIndex];
}

}  // namespace NUdf
}  // namespace NArchive
