// The in-memory model the reader builds of a UDF volume: partitions,
// logical volumes with their maps and file sets, and per file set the
// items (file entries), files (directory entries) and references (paths).
#pragma once

#include "../common/OwnedBuffer.h"
#include "../common/Vectors.h"
#include "../common/ReadFailure.h"
#include "UdfLocationMap.h"
#include "UdfPrimitives.h"

namespace NArchive {
namespace NUdf {

struct CPartition {
  UInt16 PartitionNumber = 0;
  UInt32 StartSector = 0;
  UInt32 LengthInSectors = 0;
  Int32 VolumeIndex = -1;  // the logical volume that claimed it
  CLocationMap ItemByLocation;  // block of a file entry -> index in Items
};

struct CMyExtent {
  UInt32 BlockPos;
  UInt32 LengthAndType;
  UInt32 PartitionRef;
  UInt32 GetLength() const { return ExtentLength(LengthAndType); }
  UInt32 GetType() const { return ExtentType(LengthAndType); }
};

// An item's allocation descriptors, side by side in one list the reader
// keeps for all items, so that no item costs an allocation for them.
struct CExtentRun {
  UInt32 First = 0;
  UInt32 Count = 0;
  UInt32 Size() const { return Count; }
};

// The descriptors of a run, to go through.
class CExtentSpan {
  const CMyExtent *_begin;
  const CMyExtent *_end;

 public:
  CExtentSpan(const CMyExtent *begin, UInt32 count) : _begin(begin), _end(begin + count) {}
  const CMyExtent *begin() const { return _begin; }
  const CMyExtent *end() const { return _end; }
  UInt32 Size() const { return (UInt32)(_end - _begin); }
  const CMyExtent &operator[](UInt32 i) const { return _begin[i]; }
};

// A sparing table entry: the packet that moved and where it lies now.
struct CSparingEntry {
  UInt32 Original;  // first block of the packet, in the partition
  UInt32 Mapped;  // its sector in the image
};

enum class EMapKind : Byte { Physical, Virtual, Sparable, Metadata };

struct CPartitionMap {
  Byte Type = 0;
  EMapKind Kind = EMapKind::Physical;
  UInt16 PartitionNumber = 0;
  Int32 PartitionIndex = -1;
  // A virtual, sparable or metadata map: the physical map of the same
  // partition, whose blocks it addresses.
  Int32 PhysicalRef = -1;

  // Sparable: packets of PacketLength blocks, remapped by the first usable
  // copy of the sparing table; entries sorted by Original.
  UInt16 PacketLength = 0;
  UInt32 SparingTableSize = 0;
  UInt32 NumSparingTables = 0;
  UInt32 SparingLocations[4] = {};
  CRecordVector<CSparingEntry> Sparing;

  // Virtual: the logical block's block in the physical partition.
  CRecordVector<UInt32> Vat;

  // Metadata: the blocks of the metadata file and of its mirror, in the
  // physical partition; Mirror is empty when it is the file read.
  UInt32 MetadataFileLocation = 0;
  UInt32 MetadataMirrorLocation = 0;
  CRecordVector<CMyExtent> Metadata;
  CRecordVector<CMyExtent> Mirror;
  UInt64 MetadataSize = 0;

  // Blocks of this map's space read so far: the File Entries (through the
  // partition's map where this map is the physical one) and the
  // allocation extents, each read once.
  CLocationMap ItemByLocation;
  CLocationMap ExtentByLocation;
};

struct CRef {
  Int32 Parent;  // index in the same Refs, -1 for the root
  Int32 FileIndex;
};

struct CFileSet {
  CTimestamp RecordingTime = {};
  CLongAd RootDirIcb = {};
  CRecordVector<CRef> Refs;  // depth first, each parent before its children
};

struct CLogVol {
  Byte Identifier[128];
  UInt32 BlockSize = 0;
  // The domain identifier's suffix (OSTA UDF 2.1.5.3): 0x0102 to 0x0260,
  // or 0 where the domain is not OSTA's.
  UInt16 UdfRevision = 0;
  CLongAd FileSetLocation = {};
  CObjectVector<CPartitionMap> PartitionMaps;
  CObjectVector<CFileSet> FileSets;
};

// The first Primary Volume Descriptor of the sequence, undecoded strings.
struct CPrimaryVolume {
  bool Present = false;
  Byte VolumeId[32] = {};  // d-string
  Byte VolumeSetId[128] = {};  // d-string
  // The application's regid identifier, its 23 bytes as recorded.
  Byte ApplicationId[23] = {};
  CTimestamp RecordingTime = {};
};

// A directory entry left out of the tree, and why.
struct CSkippedEntry {
  Int32 FileIndex;  // its entry in Files; -1 for every entry after a damaged one
  FailReason Reason;
};

struct CItem {
  // Widest fields first: a million of these are kept.
  UInt64 Size = 0;  // information length; 0 for a directory once parsed
  UInt64 NumLogBlocksRecorded = 0;
  CByteBuffer InlineData;
  CExtentRun Extents;  // in the reader's AllExtents
  CRecordVector<Int32> SubFiles;  // a directory's entries, as indices in Files
  // Entries of a directory left out because they are damaged; only when
  // the reader was asked to read past damage.
  CRecordVector<CSkippedEntry> Skipped;
  UInt32 Uid = 0, Gid = 0;
  UInt32 Permissions = 0;  // ECMA-167 4/14.9.5: other, group, owner, 5 bits each
  // A block or character device's numbers, from its Device Specification
  // attribute.
  UInt32 DeviceMajor = 0, DeviceMinor = 0;
  CIcbTag IcbTag = {};
  CTimestamp AccessTime = {};
  CTimestamp ModificationTime = {};
  CTimestamp AttributeTime = {};
  CTimestamp CreationTime = {};
  UInt16 LinkCount = 0;
  bool HasDevice = false;
  bool HasCreationTime = false;  // only an Extended File Entry records it
  bool IsInline = false;

  bool IsDir() const { return IcbTag.IsDir(); }
};

// Bytes that something else holds: the reader's name store, or the
// directory data being parsed.
struct CByteSpan {
  const Byte *Bytes = nullptr;
  UInt32 Length = 0;
  const Byte *Data() const { return Bytes; }
  size_t Size() const { return Length; }
};

struct CFile {
  Byte FileCharacteristics = 0;
  // Its item is a directory: only then does the walk of the references
  // look at the item, which lies far apart in memory.
  bool ItemIsDir = false;
  CByteSpan Identifier;  // raw d-characters, compression id first
  Int32 ItemIndex = -1;
};

// One File Identifier Descriptor as parsed; not kept.
struct CFileIdentDesc {
  Byte FileCharacteristics = 0;
  CByteSpan Identifier;  // inside the parsed bytes
  CLongAd Icb = {};

  // processed: the bytes the descriptor takes, padding included.
  FailReason Parse(const Byte *p, size_t size, size_t &processed);
};

}  // namespace NUdf
}  // namespace NArchive
