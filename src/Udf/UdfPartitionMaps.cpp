// Type 2 partition maps and what each needs before any block is read
// through it: the sparing table, the Virtual Allocation Table, the metadata
// file and its mirror.
#include <algorithm>
#include <cstring>

#include "UdfReader.h"
#include "UdfTag.h"

namespace NArchive {
namespace NUdf {

using namespace NLayout;

namespace {

// OSTA UDF 2.2.8 to 2.2.12: the kinds of type 2 maps and the tables.
const char kVirtualMapId[] = "*UDF Virtual Partition";
const char kSparableMapId[] = "*UDF Sparable Partition";
const char kMetadataMapId[] = "*UDF Metadata Partition";
const char kSparingTableId[] = "*UDF Sparing Table";
const char kVat150Id[] = "*UDF Virtual Alloc Tbl";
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

// p: the map's first byte; length: its length, inside the sector.
FailReason CVolumeReader::AddOtherMap(CPartitionMap &map, const Byte *p, size_t length) {
  if (length < kMap2Size)
    return FailReason::BadDescriptor;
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
      return FailReason::BadSparingTable;
    for (UInt32 i = 0; i < map.NumSparingTables; i++)
      map.SparingLocations[i] = GetLe32(p + kSpmTableLocations + 4 * i);
  } else if (HasId(id, kMetadataMapId, sizeof kMetadataMapId - 1)) {
    map.Kind = EMapKind::Metadata;
    map.MetadataFileLocation = GetLe32(p + kMpmFileLocation);
    map.MetadataMirrorLocation = GetLe32(p + kMpmMirrorLocation);
  } else {
    return FailReason::UnsupportedPartitionMap;
  }
  return FailReason::None;
}

FailReason CVolumeReader::LoadMapTables(int volIndex) {
  CLogVol &vol = LogVols[(unsigned)volIndex];
  for (unsigned m = 0; m < vol.PartitionMaps.Size(); m++) {
    CPartitionMap &map = vol.PartitionMaps[m];
    switch (map.Kind) {
      case EMapKind::Physical:
        break;
      case EMapKind::Sparable: RETURN_IF_FAILED(LoadSparingTable(map)); break;
      case EMapKind::Virtual: RETURN_IF_FAILED(LoadVat(volIndex, map)); break;
      case EMapKind::Metadata: {
        // The mirror stands in for a damaged metadata file.
        const FailReason file = LoadMetadataFile(volIndex, map, map.MetadataFileLocation, map.Metadata);
        if (file != FailReason::None) {
          if (!Recoverable(file))
            return file;
          const FailReason mirror = LoadMetadataFile(volIndex, map, map.MetadataMirrorLocation, map.Metadata);
          if (mirror != FailReason::None)
            return Recoverable(mirror) ? FailReason::BadMetadataFile : mirror;
        } else if (map.MetadataMirrorLocation != map.MetadataFileLocation) {
          const UInt64 size = map.MetadataSize;
          const FailReason mirror = LoadMetadataFile(volIndex, map, map.MetadataMirrorLocation, map.Mirror);
          if (mirror != FailReason::None) {
            if (!Recoverable(mirror))
              return mirror;
            map.Mirror.Clear();
          }
          map.MetadataSize = size;
        }
        break;
      }
    }
  }
  return FailReason::None;
}

// The first copy that passes every check; its entries sorted by packet.
FailReason CVolumeReader::LoadSparingTable(CPartitionMap &map) {
  const UInt32 size = map.SparingTableSize;
  if (size < kStMap || size > kMaxSparingTableSize || size > ImageSize)
    return FailReason::BadSparingTable;
  CByteBuffer table(size);
  for (UInt32 t = 0; t < map.NumSparingTables; t++) {
    const UInt64 at = (UInt64)map.SparingLocations[t] << SectorSizeLog;
    // The copy must lie in the image.
    if (at > ImageSize || ImageSize - at < size)
      continue;
    RETURN_IF_FAILED(ReadImage(at, size, table));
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
    return FailReason::None;
  }
  map.Sparing.Clear();
  return FailReason::BadSparingTable;
}

// The table's entry is the last sector recorded; its data give each virtual
// block its block in the physical partition.
FailReason CVolumeReader::LoadVat(int volIndex, CPartitionMap &map) {
  const CLogVol &vol = LogVols[(unsigned)volIndex];
  const CPartitionMap &physical = vol.PartitionMaps[(unsigned)map.PhysicalRef];
  const CPartition &partition = Partitions[(unsigned)physical.PartitionIndex];
  // Virtual blocks are sectors.
  if (vol.BlockSize != ((UInt32)1 << SectorSizeLog))
    return FailReason::BadVirtualTable;
  const UInt64 count = ImageSize >> SectorSizeLog;
  CByteBuffer sector(vol.BlockSize);
  for (UInt64 s = count; s > 0 && count - s < kVatSearchSectors && s - 1 >= partition.StartSector; s--) {
    const UInt64 place = s - 1;
    RETURN_IF_FAILED(ReadImage(place << SectorSizeLog, vol.BlockSize, sector));
    CTag tag;
    if (tag.Parse(sector, vol.BlockSize) != FailReason::None ||
        (tag.Id != kIdFileEntry && tag.Id != kIdExtendedFileEntry))
      continue;
    const Byte fileType = sector[kFeIcbTag + kIcbTagFileType];
    if (fileType != kFileTypeVat && fileType != kFileTypeUnspecified)
      continue;
    CItem vat;
    const CLongAd icb = {vol.BlockSize, (UInt32)(place - partition.StartSector), (UInt16)map.PhysicalRef};
    RETURN_IF_FAILED(ParseFileEntry(volIndex, icb, vat, sector, vol.BlockSize));
    if (vat.Size > kMaxVatSize)
      return FailReason::BadVirtualTable;
    CByteBuffer data;
    RETURN_IF_FAILED(ReadItemData(volIndex, vat, data));
    DropExtents(vat);
    const size_t size = data.Size();
    size_t first = 0, end = size;
    if (fileType == kFileTypeVat) {
      if (size < kVatMinHeader || GetLe16(data + kVatHeaderLength) < kVatMinHeader ||
          GetLe16(data + kVatHeaderLength) > size)
        return FailReason::BadVirtualTable;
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
    return FailReason::None;
  }
  return FailReason::BadVirtualTable;
}

// The metadata file (or its mirror) at a block of the physical partition:
// its extents hold the metadata partition's blocks in order.
FailReason CVolumeReader::LoadMetadataFile(int volIndex, CPartitionMap &map, UInt32 location,
                                           CRecordVector<CMyExtent> &extents) {
  const CLogVol &vol = LogVols[(unsigned)volIndex];
  const CLongAd icb = {vol.BlockSize, location, (UInt16)map.PhysicalRef};
  RETURN_IF_FAILED(ExtentCheck(volIndex, icb.PartitionRef, icb.BlockPos, icb.GetLength()));
  const Byte *entry;
  RETURN_IF_FAILED(ViewBlock(volIndex, icb, entry, false));
  CItem file;
  RETURN_IF_FAILED(ParseFileEntry(volIndex, icb, file, entry, vol.BlockSize));
  if (file.IsInline)
    return FailReason::BadMetadataFile;
  if (ChunkSize(file) < file.Size)
    return FailReason::BadAllocation;
  for (const CMyExtent &e : ExtentsOf(file)) {
    if (e.GetType() != kExtentRecorded)
      return FailReason::BadMetadataFile;
    RETURN_IF_FAILED(ExtentCheck(volIndex, e.PartitionRef, e.BlockPos, e.GetLength()));
  }
  extents.Clear();
  for (const CMyExtent &e : ExtentsOf(file))
    extents.Add(e);
  DropExtents(file);
  map.MetadataSize = file.Size;
  return FailReason::None;
}

}  // namespace NUdf
}  // namespace NArchive
