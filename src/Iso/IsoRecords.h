// The decoded ISO 9660 and El Torito records the reader fills and the
// adapter serves.
#pragma once

#include "../common/OwnedBuffer.h"
#include "../common/Strings.h"
#include "../common/ResultCodes.h"
#include "../common/Vectors.h"
#include "../support/TimeConvert.h"
#include "ElToritoLayout.h"
#include "IsoFileId.h"
#include "IsoLayout.h"

namespace NArchive {
namespace NIso {

// A record's identifier length is one byte. Its 128 UCS-2 units take at
// most 3 bytes each in any ANSI code page, so this holds any name.
const size_t kMaxFileIdSize = 255;
const size_t kNameBufferSize = 1024;

// A date whose offset lies outside the range ECMA-119 allows (writers put
// 160 there for dates from 2038 on) taken as UTC, as readers do. The
// exports keep the offset as recorded.
inline IsoDateFields WithZoneInRange(IsoDateFields date) {
  if (date.GmtOffset < NLayout::kGmtOffsetWest || date.GmtOffset > NLayout::kGmtOffsetEast)
    date.GmtOffset = 0;
  return date;
}

// The 7-byte date of a directory record, stored as read.
struct CRecordingDateTime {
  Byte Year;  // since 1900
  Byte Month;
  Byte Day;
  Byte Hour;
  Byte Minute;
  Byte Second;
  signed char GmtOffset;  // 15-minute units

  IsoDateFields Fields() const { return {Year, Month, Day, Hour, Minute, Second, GmtOffset}; }
};

// The 17-byte digit date of a volume descriptor, decoded.
struct CDateTime {
  UInt16 Year;
  Byte Month;
  Byte Day;
  Byte Hour;
  Byte Minute;
  Byte Second;
  Byte Hundredths;
  signed char GmtOffset;

  IsoDateFields Fields() const { return {Year, Month, Day, Hour, Minute, Second, GmtOffset}; }
};

// The fixed part of a directory record, and where in the record its
// identifier and System Use lie.
struct CRecordFields {
  Byte ExtendedAttributeRecordLength = 0;
  UInt32 ExtentLocation = 0;
  UInt32 DataLength = 0;
  CRecordingDateTime RecordingTime = {};
  Byte FileFlags = 0;
  Byte FileUnitSize = 0;
  Byte InterleaveGapSize = 0;
  UInt16 VolumeSequenceNumber = 0;
  Byte FileIdOffset = 0, FileIdSize = 0;
  Byte SystemUseOffset = 0, SystemUseSize = 0;

  bool IsDir() const { return (FileFlags & NLayout::kFileFlagDirectory) != 0; }
  bool IsHidden() const { return (FileFlags & NLayout::kFileFlagHidden) != 0; }
  bool IsMultiExtent() const { return (FileFlags & NLayout::kFileFlagMultiExtent) != 0; }
};

// "." and "..": the identifiers of one byte 0 and 1.
inline bool IsSelfOrParentId(const Byte *id, size_t size) { return size == 1 && id[0] <= 1; }

// The System Use field is left where it lies: readers of Rock Ridge walk
// the records themselves (IsoRecordTree.h).
struct CDirRecord : public CRecordFields {
  CFileId FileId;

  bool IsSelfOrParent() const { return IsSelfOrParentId(FileId, FileId.Size()); }
  // Identifier bytes up to the first zero byte, version suffix included.
  AString GetRawName() const;
  // Identifier as big-endian UCS-2, in the ANSI code page.
  AString GetJolietName() const;
  // The same names written into out, which holds kNameBufferSize bytes;
  // the result is their length, and no terminator is written.
  size_t GetRawName(char *out) const;
  size_t GetJolietName(char *out) const;
};

// One extent of a file's data, Start bytes into the file.
struct CExtentPart {
  UInt32 Extent;
  UInt32 Length;
  UInt64 Start;
};

// A directory record with the entries of its extent in disc order, less
// the records for the directory itself and its parent. A file recorded in
// several extents (ECMA-119 9.1.6) is one node: its first record, with
// every extent of the run in Parts.
struct CDir : public CDirRecord {
  CObjectVector<CDir> Children;
  // Empty for a file in one extent, the record's own.
  CRecordVector<CExtentPart> Parts;

  unsigned NumExtents() const { return Parts.IsEmpty() ? 1 : Parts.Size(); }
  CExtentPart GetExtent(unsigned i) const {
    return Parts.IsEmpty() ? CExtentPart{ExtentLocation, DataLength, 0} : Parts[i];
  }
  UInt64 GetSize() const {
    return Parts.IsEmpty() ? DataLength : Parts.Back().Start + Parts.Back().Length;
  }
  // Index of the part holding byte offset, which is below the size.
  unsigned FindExtent(UInt64 offset) const;
};

// Whether a supplementary descriptor with these volume flags and escape
// sequences (its three first bytes) is Joliet, as the exports take it.
bool IsJolietDescriptor(Byte volumeFlags, const Byte *escapeSequences);

struct CVolumeDescriptor {
  Byte VolumeFlags = 0;
  Byte SystemId[32] = {};
  Byte VolumeId[32] = {};
  UInt32 VolumeSpaceSize = 0;
  Byte EscapeSequences[32] = {};
  UInt16 VolumeSetSize = 0;
  UInt16 VolumeSequenceNumber = 0;
  UInt16 LogicalBlockSize = 0;
  UInt32 PathTableSize = 0;
  UInt32 LPathTableLocation = 0;
  UInt32 LOptionalPathTableLocation = 0;
  UInt32 MPathTableLocation = 0;
  UInt32 MOptionalPathTableLocation = 0;
  CDirRecord RootDirRecord;
  Byte VolumeSetId[128] = {};
  Byte PublisherId[128] = {};
  Byte DataPreparerId[128] = {};
  Byte ApplicationId[128] = {};
  Byte CopyrightFileId[37] = {};
  Byte AbstractFileId[37] = {};
  Byte BibliographicFileId[37] = {};
  CDateTime CreationTime = {};
  CDateTime ModificationTime = {};
  CDateTime ExpirationTime = {};
  CDateTime EffectiveTime = {};
  Byte FileStructureVersion = 0;
  Byte ApplicationUse[512] = {};

  bool IsJoliet() const;
};

struct CBootRecordDescriptor {
  Byte BootSystemId[32] = {};
  Byte BootId[32] = {};
  Byte BootSystemUse[1977] = {};
};

// The initial/default entry of an El Torito boot catalog.
struct CBootInitialEntry {
  bool Bootable = false;
  Byte MediaType = 0;
  UInt16 LoadSegment = 0;
  Byte SystemType = 0;
  UInt16 SectorCount = 0;
  UInt32 LoadRba = 0;
};

}  // namespace NIso
}  // namespace NArchive
