// The in-memory model the reader builds of a UDF volume: partitions,
// logical volumes with their maps and file sets, and per file set the
// items (file entries), files (directory entries) and references (paths).
#pragma once

#include "../common/MyBuffer.h"
#include "../common/MyVector.h"
#include "../common/ReadFailure.h"
#include "Map32.h"
#include "UdfPrimitives.h"

namespace NArchive {
namespace NUdf {

struct CPartition {
  UInt16 PartitionNumber = 0;
  UInt32 StartSector = 0;
  UInt32 LengthInSectors = 0;
  Int32 VolumeIndex = -1;  // the logical volume that claimed it
  CMap32 ItemByLocation;  // block of a file entry -> index in Items
};

struct CPartitionMap {
  Byte Type = 0;
  UInt16 PartitionNumber = 0;
  Int32 PartitionIndex = -1;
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

struct CMyExtent {
  UInt32 BlockPos;
  UInt32 LengthAndType;
  UInt32 PartitionRef;
  UInt32 GetLength() const { return ExtentLength(LengthAndType); }
  UInt32 GetType() const { return ExtentType(LengthAndType); }
};

struct CItem {
  CIcbTag IcbTag = {};
  UInt64 Size = 0;  // information length; 0 for a directory once parsed
  UInt64 NumLogBlocksRecorded = 0;
  UInt32 Uid = 0, Gid = 0;
  UInt32 Permissions = 0;  // ECMA-167 4/14.9.5: other, group, owner, 5 bits each
  UInt16 LinkCount = 0;
  CTimestamp AccessTime = {};
  CTimestamp ModificationTime = {};
  CTimestamp AttributeTime = {};
  bool IsInline = false;
  CByteBuffer InlineData;
  CRecordVector<CMyExtent> Extents;
  CRecordVector<Int32> SubFiles;  // a directory's entries, as indices in Files

  bool IsDir() const { return IcbTag.IsDir(); }
  UInt64 GetChunkSize() const;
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
