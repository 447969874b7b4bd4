// The volume structure: anchor, volume descriptor sequence, partition
// binding and the file set of each logical volume.
#include "UdfReader.h"

#include <algorithm>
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
// OSTA UDF 2.2.8 to 2.2.12: the kinds of type 2 maps and the tables.
const char kVirtualMapId[] = "*UDF Virtual Partition";
const char kSparableMapId[] = "*UDF Sparable Partition";
const char kMetadataMapId[] = "*UDF Metadata Partition";
const char kSparingTableId[] = "*UDF Sparing Table";
const char kVat150Id[] = "*UDF Virtual Alloc Tbl";
// Sector sizes tried beyond the last sector's 2048 and 256 bytes, most
// common first: 2048 for optical media, 512 for hard discs, then the rest
// mkudffs writes.
const int kAnySectorSizeLogs[] = {11, 9, 12, 10, 13, 14, 15};
// OSTA UDF 2.2.3: anchors at 256, N-256 and N-1; 512 on unclosed
// sequential media.
const UInt64 kFirstAnchor = 256;
const UInt64 kPacketAnchor = 512;
// The last sectors searched for the Virtual Allocation Table's entry: it is
// the last sector recorded, but a run-out may follow it.
const UInt64 kVatSearchSectors = 64;
// No sparing table this long fits the packets of any medium.
const UInt32 kMaxSparingTableSize = (UInt32)1 << 20;
const UInt64 kMaxVatSize = (UInt64)1 << 30;

bool HasId(const Byte *regid, const char *id, size_t length) {
  return std::memcmp(regid + kRegIdIdentifier, id, length) == 0;
}

}  // namespace

HRESULT CVolumeReader::Open(IInStream *stream, CProgressVirt *progress, const CReadOptions &options) {
  Options = options;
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

// Damage of one entry, as opposed to the volume's structure, the bounds or
// the stream: the entry can be left out.
bool CVolumeReader::Recoverable() const {
  if (!Options.AllRevisions || _failCode != S_FALSE)
    return false;
  switch (Failure) {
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

void CVolumeReader::Recover() {
  Failure = FailReason::None;
  _failCode = S_OK;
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
  const UInt32 reserve = GetLe32(sector + kAnchorReserveSequence + kExtentAdLocation);
  if (!ReadSequence(sequence, sector)) {
    // The reserve sequence is a copy of the main one, for when it is damaged.
    if (!Recoverable() || reserve == sequence)
      return false;
    Recover();
    Partitions.Clear();
    LogVols.Clear();
    PrimaryVolume = CPrimaryVolume();
    if (!ReadSequence(reserve, sector))
      return false;
  }
  UInt64 totalBytes = 0;
  if (!BindPartitions(totalBytes))
    return false;
  for (unsigned i = 0; i < LogVols.Size(); i++)
    if (!LoadMapTables((int)i))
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
  return Options.AllRevisions ? FindAnchorAnywhere(sector) : Fail(FailReason::NoSignature);
}

// An anchor counts where it names its own sector, which also tells the
// sector size.
bool CVolumeReader::FindAnchorAnywhere(CByteBuffer &sector) {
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
      if (!ReadImage(place << sizeLog, size, sector))
        return false;
      CTag tag;
      if (tag.Parse(sector, size) == FailReason::None && tag.Id == kIdAnchor &&
          GetLe32(sector + kTagLocation) == place)
        return true;
    }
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
  if (HasId(domain, kUdfDomain, sizeof kUdfDomain - 1))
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
    // Virtual, sparable and metadata partitions (type 2) only where asked.
    if (type != kMapTypePhysical && !(Options.AllRevisions && type == kMapTypeOther))
      return Fail(FailReason::UnsupportedPartitionMap);
    if (pos + kMapMinSize > size)
      return Fail(FailReason::BadDescriptor);
    CPartitionMap &map = vol.PartitionMaps.AddNew();
    map.Type = type;
    if (type == kMapTypeOther) {
      if (!AddOtherMap(map, p + pos, length))
        return false;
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
      return Fail(FailReason::UnsupportedPartitionMap);
  }
  return true;
}

// p: the map's first byte; length: its length, inside the sector.
bool CVolumeReader::AddOtherMap(CPartitionMap &map, const Byte *p, size_t length) {
  if (length < kMap2Size)
    return Fail(FailReason::BadDescriptor);
  const Byte *id = p + kMap2Identifier;
  map.PartitionNumber = GetLe16(p + kMap2PartitionNumber);
  if (HasId(id, kVirtualMapId, sizeof kVirtualMapId - 1)) {
    map.Kind = EMapKind::Virtual;
  } else if (HasId(id, kSparableMapId, sizeof kSparableMapId - 1)) {
    map.Kind = EMapKind::Sparable;
    map.PacketLength = GetLe16(p + kSpmPacketLength);
    map.NumSparingTables = p[kSpmNumTables];
    map.SparingTableSize = GetLe32(p + kSpmTableSize);
    // At most four locations fit the map.
    if (map.PacketLength == 0 || map.NumSparingTables == 0 || map.NumSparingTables > kSpmMaxTables)
      return Fail(FailReason::BadSparingTable);
    for (UInt32 i = 0; i < map.NumSparingTables; i++)
      map.SparingLocations[i] = GetLe32(p + kSpmTableLocations + 4 * i);
  } else if (HasId(id, kMetadataMapId, sizeof kMetadataMapId - 1)) {
    map.Kind = EMapKind::Metadata;
    map.MetadataFileLocation = GetLe32(p + kMpmFileLocation);
    map.MetadataMirrorLocation = GetLe32(p + kMpmMirrorLocation);
  } else {
    return Fail(FailReason::UnsupportedPartitionMap);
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
      // The maps of one volume may share a partition where type 2 maps are
      // read: a virtual or metadata map lies over the physical one.
      const bool shared = Options.AllRevisions && partition.VolumeIndex == (Int32)i;
      if (partition.VolumeIndex >= 0 && !shared)
        return Fail(FailReason::BadPartitionReference);
      map.PartitionIndex = (Int32)p;
      if (!shared)
        totalBytes += (UInt64)partition.LengthInSectors << SectorSizeLog;
      partition.VolumeIndex = (Int32)i;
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

bool CVolumeReader::LoadMapTables(int volIndex) {
  CLogVol &vol = LogVols[(unsigned)volIndex];
  for (unsigned m = 0; m < vol.PartitionMaps.Size(); m++) {
    CPartitionMap &map = vol.PartitionMaps[m];
    switch (map.Kind) {
      case EMapKind::Physical:
        break;
      case EMapKind::Sparable:
        if (!LoadSparingTable(map))
          return false;
        break;
      case EMapKind::Virtual:
        if (!LoadVat(volIndex, map))
          return false;
        break;
      case EMapKind::Metadata:
        // The mirror stands in for a damaged metadata file.
        if (!LoadMetadataFile(volIndex, map, map.MetadataFileLocation, map.Metadata)) {
          if (!Recoverable())
            return false;
          Recover();
          if (!LoadMetadataFile(volIndex, map, map.MetadataMirrorLocation, map.Metadata)) {
            if (!Recoverable())
              return false;
            Recover();
            return Fail(FailReason::BadMetadataFile);
          }
        } else if (map.MetadataMirrorLocation != map.MetadataFileLocation) {
          const UInt64 size = map.MetadataSize;
          if (!LoadMetadataFile(volIndex, map, map.MetadataMirrorLocation, map.Mirror)) {
            if (!Recoverable())
              return false;
            Recover();
            map.Mirror.Clear();
          }
          map.MetadataSize = size;
        }
        break;
    }
  }
  return true;
}

// The first copy that passes every check; its entries sorted by packet.
bool CVolumeReader::LoadSparingTable(CPartitionMap &map) {
  const UInt32 size = map.SparingTableSize;
  if (size < kStMap || size > kMaxSparingTableSize || size > ImageSize)
    return Fail(FailReason::BadSparingTable);
  CByteBuffer table(size);
  for (UInt32 t = 0; t < map.NumSparingTables; t++) {
    const UInt64 at = (UInt64)map.SparingLocations[t] << SectorSizeLog;
    // The copy must lie in the image.
    if (at > ImageSize || ImageSize - at < size)
      continue;
    if (!ReadImage(at, size, table))
      return false;
    CTag tag;
    if (tag.Parse(table, size) != FailReason::None || tag.Id != kIdSparingTable ||
        !HasId(table + kStIdentifier, kSparingTableId, sizeof kSparingTableId - 1))
      continue;
    const UInt32 count = GetLe16(table + kStMapLength);
    if ((UInt64)count * kStEntrySize > size - kStMap)
      continue;
    map.Sparing.Clear();
    bool good = true;
    const UInt64 packetBytes = (UInt64)map.PacketLength << SectorSizeLog;
    for (UInt32 i = 0; i < count && good; i++) {
      const Byte *e = table + kStMap + i * kStEntrySize;
      const CSparingEntry entry = {GetLe32(e + kStEntryOriginal), GetLe32(e + kStEntryMapped)};
      if (entry.Original >= kStOriginalFirstUnused)
        continue;
      // A moved packet must lie in the image.
      const UInt64 mapped = (UInt64)entry.Mapped << SectorSizeLog;
      good = mapped <= ImageSize && ImageSize - mapped >= packetBytes && entry.Original % map.PacketLength == 0;
      map.Sparing.Add(entry);
    }
    if (!good)
      continue;
    std::sort(map.Sparing.begin(), map.Sparing.end(),
              [](const CSparingEntry &a, const CSparingEntry &b) { return a.Original < b.Original; });
    return true;
  }
  map.Sparing.Clear();
  return Fail(FailReason::BadSparingTable);
}

// The table's entry is the last sector recorded; its data give each virtual
// block its block in the physical partition.
bool CVolumeReader::LoadVat(int volIndex, CPartitionMap &map) {
  const CLogVol &vol = LogVols[(unsigned)volIndex];
  const CPartitionMap &physical = vol.PartitionMaps[(unsigned)map.PhysicalRef];
  const CPartition &partition = Partitions[(unsigned)physical.PartitionIndex];
  // Virtual blocks are sectors.
  if (vol.BlockSize != ((UInt32)1 << SectorSizeLog))
    return Fail(FailReason::BadVirtualTable);
  const UInt64 count = ImageSize >> SectorSizeLog;
  CByteBuffer sector(vol.BlockSize);
  for (UInt64 s = count; s > 0 && count - s < kVatSearchSectors && s - 1 >= partition.StartSector; s--) {
    const UInt64 place = s - 1;
    if (!ReadImage(place << SectorSizeLog, vol.BlockSize, sector))
      return false;
    CTag tag;
    if (tag.Parse(sector, vol.BlockSize) != FailReason::None ||
        (tag.Id != kIdFileEntry && tag.Id != kIdExtendedFileEntry))
      continue;
    const Byte fileType = sector[kFeIcbTag + kIcbTagFileType];
    if (fileType != kFileTypeVat && fileType != kFileTypeUnspecified)
      continue;
    CItem vat;
    const CLongAd icb = {vol.BlockSize, (UInt32)(place - partition.StartSector), (UInt16)map.PhysicalRef};
    if (!ParseFileEntry(volIndex, icb, vat, sector, vol.BlockSize))
      return false;
    if (vat.Size > kMaxVatSize)
      return Fail(FailReason::BadVirtualTable);
    CByteBuffer data;
    if (!ReadItemData(volIndex, vat, data))
      return false;
    const size_t size = data.Size();
    size_t first = 0, end = size;
    if (fileType == kFileTypeVat) {
      if (size < kVatMinHeader || GetLe16(data + kVatHeaderLength) < kVatMinHeader ||
          GetLe16(data + kVatHeaderLength) > size)
        return Fail(FailReason::BadVirtualTable);
      first = GetLe16(data + kVatHeaderLength);
    } else {
      // A file of no type at the end is a 1.50 table only with its trailer.
      if (size < kVat150Trailer ||
          !HasId(data + size - kVat150Trailer + kVat150TrailerId, kVat150Id, sizeof kVat150Id - 1))
        continue;
      end = size - kVat150Trailer;
    }
    map.Vat.Clear();
    map.Vat.Reserve((unsigned)((end - first) / kVatEntrySize));
    for (size_t at = first; at + kVatEntrySize <= end; at += kVatEntrySize)
      map.Vat.Add(GetLe32(data + at));
    return true;
  }
  return Fail(FailReason::BadVirtualTable);
}

// The metadata file (or its mirror) at a block of the physical partition:
// its extents hold the metadata partition's blocks in order.
bool CVolumeReader::LoadMetadataFile(int volIndex, CPartitionMap &map, UInt32 location,
                                     CRecordVector<CMyExtent> &extents) {
  const CLogVol &vol = LogVols[(unsigned)volIndex];
  const CLongAd icb = {vol.BlockSize, location, (UInt16)map.PhysicalRef};
  if (!Check(ExtentCheck(volIndex, icb.PartitionRef, icb.BlockPos, icb.GetLength())))
    return false;
  const Byte *entry;
  if (!ViewBlock(volIndex, icb, entry, false))
    return false;
  CItem file;
  if (!ParseFileEntry(volIndex, icb, file, entry, vol.BlockSize))
    return false;
  if (file.IsInline)
    return Fail(FailReason::BadMetadataFile);
  if (file.GetChunkSize() < file.Size)
    return Fail(FailReason::BadAllocation);
  for (const CMyExtent &e : file.Extents) {
    if (e.GetType() != kExtentRecorded)
      return Fail(FailReason::BadMetadataFile);
    if (!Check(ExtentCheck(volIndex, e.PartitionRef, e.BlockPos, e.GetLength())))
      return false;
  }
  extents = file.Extents;
  map.MetadataSize = file.Size;
  return true;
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
