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

}  // namespace

HRESULT CVolumeReader::Open(IInStream *stream, CProgressVirt *progress) {
  Progress = progress;
  Stream = stream;
  Failure = FailReason::None;
  _failCode = S_OK;
  _readAhead.Free();
  try {
    if (!ReadVolumeStructure() && _failCode == S_OK)
      Fail(FailReason::BadDescriptor);
  } catch (...) {
    Clear();
    Failure = FailReason::OutOfMemory;
    _failCode = S_FALSE;
  }
  _readAhead.Free();
  return _failCode;
}

void CVolumeReader::Clear() {
  Partitions.Clear();
  LogVols.Clear();
  Items.Clear();
  Files.Clear();
  Names.Clear();
  PrimaryVolume = CPrimaryVolume();
  TotalNameBytes = 0;
  NumRefs = 0;
  NumExtents = 0;
  TotalInlineBytes = 0;
  DirectoryBytes = 0;
}

bool CVolumeReader::Fail(FailReason reason, HRESULT code) {
  if (_failCode == S_OK) {
    Failure = reason;
    _failCode = code;
  }
  return false;
}

// A short read is the image ending early; anything else the stream's own
// error.
bool CVolumeReader::StreamResult(HRESULT result) {
  if (result == S_OK)
    return true;
  return Fail(result == S_FALSE ? FailReason::Truncated : FailReason::ReadError, result);
}

bool CVolumeReader::ReadImage(UInt64 offset, UInt32 size, Byte *dest) {
  if (!StreamResult(Stream->Seek((Int64)offset, NPlatform::kFileBegin, nullptr)))
    return false;
  return StreamResult(ReadExact(Stream, dest, size));
}

bool CVolumeReader::ReadVolumeStructure() {
  Clear();
  if (!StreamResult(Stream->Seek(0, NPlatform::kFileEnd, &ImageSize)))
    return false;
  CByteBuffer sector;
  if (!FindAnchor(sector))
    return false;
  const UInt32 sequence = GetLe32(sector + kAnchorMainSequence + kExtentAdLocation);
  if (!ReadSequence(sequence, sector))
    return false;
  UInt64 totalBytes = 0;
  if (!BindPartitions(totalBytes))
    return false;
  if (Progress) {
    const HRESULT result = Progress->ReportTotal(totalBytes);
    if (result != S_OK)
      return Fail(FailReason::Cancelled, result);
  }
  for (unsigned i = 0; i < LogVols.Size(); i++)
    if (!ReadFileSet((int)i))
      return false;
  return true;
}

// Only the last sector is looked at, as 2048 and then as 256 bytes.
bool CVolumeReader::FindAnchor(CByteBuffer &sector) {
  for (SectorSizeLog = kSectorSizeLogFirst; SectorSizeLog >= kSectorSizeLogLast;
       SectorSizeLog -= kSectorSizeLogStep) {
    const UInt32 size = (UInt32)1 << SectorSizeLog;
    if (ImageSize < size)
      return Fail(FailReason::NoSignature);
    sector.Alloc(size);
    if (!ReadImage(ImageSize - size, size, sector))
      return false;
    CTag tag;
    if (tag.Parse(sector, size) == FailReason::None && tag.Id == kIdAnchor)
      return true;
  }
  return Fail(FailReason::NoSignature);
}

// Runs to the Terminating Descriptor; a sequence without one ends at the
// first bad tag or at the end of the image.
bool CVolumeReader::ReadSequence(UInt32 location, CByteBuffer &sector) {
  for (UInt64 n = location;; n++) {
    if (!ReadImage(n << SectorSizeLog, (UInt32)sector.Size(), sector))
      return false;
    CTag tag;
    if (!Check(tag.Parse(sector, sector.Size())))
      return false;
    if (tag.Id == kIdTerminating)
      return true;
    if (tag.Id == kIdPrimaryVolume && !AddPrimaryVolume(sector, sector.Size()))
      return false;
    if (tag.Id == kIdPartition && !AddPartition(sector))
      return false;
    if (tag.Id == kIdLogicalVolume && !AddLogVol(sector, sector.Size()))
      return false;
  }
}

// Only the first counts; later ones are copies or updates the reader does
// not rank. A 256-byte sector does not hold these fields.
bool CVolumeReader::AddPrimaryVolume(const Byte *p, size_t size) {
  if (PrimaryVolume.Present || size < kPvdRecordingTime + kTimestampSize)
    return true;
  PrimaryVolume.Present = true;
  std::memcpy(PrimaryVolume.VolumeId, p + kPvdVolumeId, kPvdVolumeIdSize);
  std::memcpy(PrimaryVolume.VolumeSetId, p + kPvdVolumeSetId, kPvdVolumeSetIdSize);
  std::memcpy(PrimaryVolume.ApplicationId, p + kPvdApplicationId + kRegIdIdentifier, kRegIdIdentifierSize);
  PrimaryVolume.RecordingTime.Parse(p + kPvdRecordingTime);
  return true;
}

bool CVolumeReader::AddPartition(const Byte *p) {
  if (Partitions.Size() >= kMaxPartitions)
    return Fail(FailReason::TooManyEntries);
  CPartition &partition = Partitions.AddNew();
  partition.PartitionNumber = GetLe16(p + kPdNumber);
  partition.StartSector = GetLe32(p + kPdStart);
  partition.LengthInSectors = GetLe32(p + kPdLength);
  return true;
}

bool CVolumeReader::AddLogVol(const Byte *p, size_t size) {
  if (LogVols.Size() >= kMaxLogVols)
    return Fail(FailReason::TooManyEntries);
  // A 256-byte sector ends inside the file set location: those fields were
  // never read.
  if (size < kLvdFixedEnd)
    return Fail(FailReason::BadDescriptor);
  CLogVol &vol = LogVols.AddNew();
  std::memcpy(vol.Identifier, p + kLvdIdentifier, kLvdIdentifierSize);
  vol.BlockSize = GetLe32(p + kLvdBlockSize);
  if (vol.BlockSize < kMinBlockSize || vol.BlockSize > kMaxBlockSize)
    return Fail(FailReason::BadBlockSize);
  const Byte *domain = p + kLvdDomainId;
  if (std::memcmp(domain + kRegIdIdentifier, kUdfDomain, sizeof kUdfDomain - 1) == 0)
    vol.UdfRevision = GetLe16(domain + kRegIdSuffix);
  vol.FileSetLocation.Parse(p + kLvdFileSetLocation);
  const UInt32 numMaps = GetLe32(p + kLvdNumMaps);
  if (numMaps > kMaxPartitionMaps)
    return Fail(FailReason::TooManyEntries);
  size_t pos = kLvdMaps;
  for (UInt32 i = 0; i < numMaps; i++) {
    // Each map's type and length, then the map, must lie in the sector.
    if (pos + 2 > size)
      return Fail(FailReason::BadDescriptor);
    const Byte type = p[pos + kMapType];
    const size_t length = p[pos + kMapLength];
    if (pos + length > size)
      return Fail(FailReason::BadDescriptor);
    // Virtual, sparable and metadata partitions (type 2) are not read.
    if (type != kMapTypePhysical)
      return Fail(FailReason::UnsupportedPartitionMap);
    if (pos + kMapMinSize > size)
      return Fail(FailReason::BadDescriptor);
    CPartitionMap &map = vol.PartitionMaps.AddNew();
    map.Type = type;
    map.PartitionNumber = GetLe16(p + pos + kMapPartitionNumber);
    pos += length;
  }
  return true;
}

// Each map claims the first partition of its number; a partition claimed
// twice, or a number that no descriptor has, refuses the volume.
bool CVolumeReader::BindPartitions(UInt64 &totalBytes) {
  totalBytes = 0;
  for (unsigned i = 0; i < LogVols.Size(); i++) {
    CLogVol &vol = LogVols[i];
    for (unsigned m = 0; m < vol.PartitionMaps.Size(); m++) {
      CPartitionMap &map = vol.PartitionMaps[m];
      unsigned p = 0;
      while (p < Partitions.Size() && Partitions[p].PartitionNumber != map.PartitionNumber)
        p++;
      if (p == Partitions.Size())
        return Fail(FailReason::BadPartitionReference);
      CPartition &partition = Partitions[p];
      if (partition.VolumeIndex >= 0)
        return Fail(FailReason::BadPartitionReference);
      map.PartitionIndex = (Int32)p;
      partition.VolumeIndex = (Int32)i;
      totalBytes += (UInt64)partition.LengthInSectors << SectorSizeLog;
    }
  }
  return true;
}

bool CVolumeReader::ReadFileSet(int volIndex) {
  const CLogVol &vol = LogVols[(unsigned)volIndex];
  const CLongAd &location = vol.FileSetLocation;
  const UInt32 length = location.GetLength();
  if (length < kFsdMinSize)
    return Fail(FailReason::BadDescriptor);
  if (!Check(ExtentCheck(volIndex, location.PartitionRef, location.BlockPos, length)))
    return false;
  CByteBuffer buffer(length);
  if (!ReadLongAd(volIndex, location, buffer))
    return false;
  CTag tag;
  if (!Check(tag.Parse(buffer, length)))
    return false;
  if (tag.Id != kIdFileSet)
    return Fail(FailReason::TagIdentifier);
  CFileSet &fileSet = LogVols[(unsigned)volIndex].FileSets.AddNew();
  fileSet.RecordingTime.Parse(buffer + kFsdRecordingTime);
  fileSet.RootDirIcb.Parse(buffer + kFsdRootIcb);
  buffer.Free();

  const int fileSetIndex = (int)LogVols[(unsigned)volIndex].FileSets.Size() - 1;
  const Int32 rootIndex = (Int32)Files.Size();
  Files.AddNew();
  if (!LoadFileItem(volIndex, fileSetIndex, fileSet.RootDirIcb, kMaxDepth))
    return false;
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
