// The volume structure: anchor, volume descriptor sequence, partition
// binding and the file set of each logical volume.
#include "UdfReader.h"

#include <cstring>

#include "../stream/StreamUtils.h"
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

}  // namespace

HRESULT CVolumeReader::Open(IInStream *stream, CProgressVirt *progress) {
  Progress = progress;
  Stream = stream;
  _readAhead.Free();
  HRESULT result;
  try {
    result = ReadVolumeStructure();
  } catch (...) {
    Clear();
    result = S_FALSE;
  }
  _readAhead.Free();
  return result;
}

void CVolumeReader::Clear() {
  Partitions.Clear();
  LogVols.Clear();
  Items.Clear();
  Files.Clear();
  Names.Clear();
  ProcessedBytes = 0;
  TotalNameBytes = 0;
  NumRefs = 0;
  NumExtents = 0;
  TotalInlineBytes = 0;
  DirectoryBytes = 0;
}

HRESULT CVolumeReader::ReadSector(UInt64 sector, CByteBuffer &buffer) {
  RINOK(Stream->Seek((Int64)(sector << SectorSizeLog), NPlatform::kFileBegin, nullptr));
  return ReadExact(Stream, buffer, buffer.Size());
}

HRESULT CVolumeReader::ReadVolumeStructure() {
  Clear();
  RINOK(Stream->Seek(0, NPlatform::kFileEnd, &ImageSize));
  CByteBuffer sector;
  RINOK(FindAnchor(sector));
  const UInt32 sequence = GetLe32(sector + kAnchorMainSequence + kExtentAdLocation);
  RINOK(ReadSequence(sequence, sector));
  UInt64 totalBytes = 0;
  RINOK(BindPartitions(totalBytes));
  if (Progress)
    RINOK(Progress->ReportTotal(totalBytes));
  for (unsigned i = 0; i < LogVols.Size(); i++)
    RINOK(ReadFileSet((int)i));
  return S_OK;
}

// Only the last sector is looked at, as 2048 and then as 256 bytes.
HRESULT CVolumeReader::FindAnchor(CByteBuffer &sector) {
  for (SectorSizeLog = kSectorSizeLogFirst; SectorSizeLog >= kSectorSizeLogLast;
       SectorSizeLog -= kSectorSizeLogStep) {
    const UInt32 size = (UInt32)1 << SectorSizeLog;
    if (ImageSize < size)
      return S_FALSE;
    sector.Alloc(size);
    RINOK(Stream->Seek(-(Int64)size, NPlatform::kFileEnd, nullptr));
    RINOK(ReadExact(Stream, sector, size));
    CTag tag;
    if (tag.Parse(sector, size) == S_OK && tag.Id == kIdAnchor)
      return S_OK;
  }
  return S_FALSE;
}

// Runs to the Terminating Descriptor; a sequence without one ends at the
// first bad tag or at the end of the image, both S_FALSE.
HRESULT CVolumeReader::ReadSequence(UInt32 location, CByteBuffer &sector) {
  for (UInt64 n = location;; n++) {
    RINOK(ReadSector(n, sector));
    CTag tag;
    RINOK(tag.Parse(sector, sector.Size()));
    if (tag.Id == kIdTerminating)
      return S_OK;
    if (tag.Id == kIdPartition)
      RINOK(AddPartition(sector));
    if (tag.Id == kIdLogicalVolume)
      RINOK(AddLogVol(sector, sector.Size()));
  }
}

HRESULT CVolumeReader::AddPartition(const Byte *p) {
  if (Partitions.Size() >= kMaxPartitions)
    return S_FALSE;
  CPartition &partition = Partitions.AddNew();
  partition.PartitionNumber = GetLe16(p + kPdNumber);
  partition.StartSector = GetLe32(p + kPdStart);
  partition.LengthInSectors = GetLe32(p + kPdLength);
  return S_OK;
}

HRESULT CVolumeReader::AddLogVol(const Byte *p, size_t size) {
  if (LogVols.Size() >= kMaxLogVols)
    return S_FALSE;
  // A 256-byte sector ends inside the file set location: those fields were
  // never read.
  if (size < kLvdFixedEnd)
    return S_FALSE;
  CLogVol &vol = LogVols.AddNew();
  std::memcpy(vol.Identifier, p + kLvdIdentifier, kLvdIdentifierSize);
  vol.BlockSize = GetLe32(p + kLvdBlockSize);
  if (vol.BlockSize < kMinBlockSize || vol.BlockSize > kMaxBlockSize)
    return S_FALSE;
  vol.FileSetLocation.Parse(p + kLvdFileSetLocation);
  const UInt32 numMaps = GetLe32(p + kLvdNumMaps);
  if (numMaps > kMaxPartitionMaps)
    return S_FALSE;
  size_t pos = kLvdMaps;
  for (UInt32 i = 0; i < numMaps; i++) {
    if (pos + 2 > size)
      return S_FALSE;
    const Byte type = p[pos + kMapType];
    const size_t length = p[pos + kMapLength];
    if (pos + length > size)
      return S_FALSE;
    // Virtual, sparable and metadata partitions (type 2) are not read.
    if (type != kMapTypePhysical)
      return S_FALSE;
    if (pos + kMapMinSize > size)
      return S_FALSE;
    CPartitionMap &map = vol.PartitionMaps.AddNew();
    map.Type = type;
    map.PartitionNumber = GetLe16(p + pos + kMapPartitionNumber);
    pos += length;
  }
  return S_OK;
}

// Each map claims the first partition of its number; a partition claimed
// twice, or a number that no descriptor has, refuses the volume.
HRESULT CVolumeReader::BindPartitions(UInt64 &totalBytes) {
  totalBytes = 0;
  for (unsigned i = 0; i < LogVols.Size(); i++) {
    CLogVol &vol = LogVols[i];
    for (unsigned m = 0; m < vol.PartitionMaps.Size(); m++) {
      CPartitionMap &map = vol.PartitionMaps[m];
      unsigned p = 0;
      while (p < Partitions.Size() && Partitions[p].PartitionNumber != map.PartitionNumber)
        p++;
      if (p == Partitions.Size())
        return S_FALSE;
      CPartition &partition = Partitions[p];
      if (partition.VolumeIndex >= 0)
        return S_FALSE;
      map.PartitionIndex = (Int32)p;
      partition.VolumeIndex = (Int32)i;
      totalBytes += (UInt64)partition.LengthInSectors << SectorSizeLog;
    }
  }
  return S_OK;
}

HRESULT CVolumeReader::ReadFileSet(int volIndex) {
  const CLogVol &vol = LogVols[(unsigned)volIndex];
  const CLongAd &location = vol.FileSetLocation;
  const UInt32 length = location.GetLength();
  if (length < kFsdMinSize)
    return S_FALSE;
  if (!ExtentInImage(volIndex, location.PartitionRef, location.BlockPos, length))
    return S_FALSE;
  CByteBuffer buffer(length);
  RINOK(ReadLongAd(volIndex, location, buffer));
  CTag tag;
  RINOK(tag.Parse(buffer, length));
  if (tag.Id != kIdFileSet)
    return S_FALSE;
  CFileSet &fileSet = LogVols[(unsigned)volIndex].FileSets.AddNew();
  fileSet.RecordingTime.Parse(buffer + kFsdRecordingTime);
  fileSet.RootDirIcb.Parse(buffer + kFsdRootIcb);
  buffer.Free();

  const int fileSetIndex = (int)LogVols[(unsigned)volIndex].FileSets.Size() - 1;
  const Int32 rootIndex = (Int32)Files.Size();
  Files.AddNew();
  RINOK(LoadFileItem(volIndex, fileSetIndex, fileSet.RootDirIcb, kMaxDepth));
  return BuildRefs(fileSet, rootIndex, -1, kMaxDepth);
}

}  // namespace NUdf
}  // namespace NArchive
