// Rock Ridge over SUSP: the System Use field of one directory record, with
// its continuation areas, decoded into plain fields. Pure: bytes come in,
// the image is read only through the caller's callback, nothing is kept.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "../common/ResultCodes.h"
#include "../common/ReadFailure.h"
#include "ImageBytes.h"

namespace NArchive {
namespace NIso {

// A TF time stamp in UTC, the recorded offset from Greenwich applied.
// Recorded is false where the entry leaves it out or its fields are not a
// calendar date.
struct CRrTime {
  bool Recorded = false;
  Int64 Seconds = 0;  // since 1970-01-01 00:00:00 UTC
  UInt32 Nanoseconds = 0;
};

// What one record's System Use entries say. Each Has* flag tells whether
// the entry was present; the fields beside it are as recorded.
struct CRockRidgeFields {
  // NM, its pieces joined across CONTINUE. NameCurrent / NameParent: the
  // name stands for "." / "..".
  bool HasName = false;
  std::string Name;
  bool NameCurrent = false, NameParent = false;
  // Where the caller asked for it and one whole NM entry of the record's
  // own field holds the name: its bytes there, valid while the field is,
  // and Name stays empty. NameText() gives either.
  std::string_view NameInField;
  std::string_view NameText() const { return NameInField.empty() ? std::string_view(Name) : NameInField; }

  // SL, components joined with '/' (a ROOT component gives the leading
  // '/', CURRENT ".", PARENT ".."), pieces of a continued component joined
  // as one, across SL entries.
  bool HasSymlink = false;
  std::string SymlinkTarget;

  // PX. Mode holds the file type bits too (S_IFDIR 0040000, S_IFLNK
  // 0120000, ...). HasSerial: the 44-byte form of RRIP 1.12.
  bool HasPosix = false;
  UInt32 Mode = 0, Links = 0, Uid = 0, Gid = 0;
  bool HasSerial = false;
  UInt32 Serial = 0;

  // PN as recorded, and read as a device number: with the high word 0 the
  // low one is a Linux dev_t (xorriso and genisoimage write it so: major
  // bits 8-19, minor bits 0-7 and 20-31); otherwise high is the major and
  // low the minor number.
  bool HasDevice = false;
  UInt32 DeviceHigh = 0, DeviceLow = 0;
  UInt32 DeviceMajor = 0, DeviceMinor = 0;

  // TF.
  CRrTime Creation, Modify, Access, Attributes, Backup, Expiration, Effective;

  // CL: this record stands for a directory relocated to ChildLinkBlock.
  // PL: this ".." record of a relocated directory names its true parent.
  // RE: this directory is the relocated one; its CL record shows it.
  bool HasChildLink = false;
  UInt32 ChildLinkBlock = 0;
  bool HasParentLink = false;
  UInt32 ParentLinkBlock = 0;
  bool Relocated = false;

  // ZF. Algorithm is the two recorded letters ("pz" is zisofs); header size
  // in bytes (recorded in 4-byte units).
  bool HasZf = false;
  char ZfAlgorithm[3] = {};
  UInt32 ZfHeaderSize = 0;
  Byte ZfBlockSizeLog2 = 0;
  UInt32 ZfUncompressedSize = 0;

  // Every ER seen: the extension identifiers and their versions.
  struct CExtension {
    std::string Id, Descriptor, Source;
    Byte Version = 0;
  };
  std::vector<CExtension> Extensions;
  // An RRIP 1.09/1.10 RR entry or any RRIP entry was seen.
  bool HasRripEntry = false;

  // As new, the strings and lists keeping their room for the next record
  // (a field added above is reset there too).
  void Clear();
};

// The last short-form time stamp converted in each of TF's places: the
// records of one tree mostly share a few, but a record's modification and
// attribute times often differ, so one stamp for all would be lost at
// every record.
struct CRrTimeCache {
  struct CSlot {
    bool Valid = false;
    Byte Stamp[7] = {};
    CRrTime Time;
  };
  CSlot Slots[7];
};

// Limits the continuation areas read through one tree: decremented by the
// length of every area read; an area that would take it below zero fails
// as a loop. Callers walking a tree share one, set to the image size.
struct CSuspBudget {
  UInt64 Remaining = 0;
};

// Decodes one System Use field: the bytes after the directory record's
// identifier (and its padding byte), less the skip length that the root's
// SP entry gives. Continuation areas (CE) are followed, each at most once;
// with budget null their total may not pass imageSize.
// Fails with ContinuationLoop (an area seen twice, or the budget spent),
// ContinuationOutsideImage, ReadError (the callback failed) or BadSystemUse
// (an entry shorter than its header, longer than what holds it, or with
// fields too short for its kind). Unknown entries are skipped. On failure
// out holds what was decoded before. nameInField: a whole name is left
// where it stands (CRockRidgeFields::NameInField) rather than copied.
FailReason ParseSystemUse(const Byte *field, size_t size, const CReadImageBytes &read, UInt64 imageSize,
                          CRockRidgeFields &out, CSuspBudget *budget = nullptr, CRrTimeCache *times = nullptr,
                          bool nameInField = false);

// Whether SUSP and Rock Ridge are in use, from the System Use field of the
// root directory's "." record (the whole field: no skip applies to it).
struct CRockRidgeDetection {
  bool Susp = false;       // SP with its check bytes BE EF at the start
  Byte SkipLength = 0;     // LEN_SKP, for every other System Use field
  bool RockRidge = false;  // an ER names RRIP, or RRIP entries stand there
  std::string ExtensionId; // the ER identifier that names RRIP; empty when none
  std::string Revision;    // "RRIP 1.12", "RRIP 1.10", "RRIP 1.09" (no ER)
};

// None with Susp false when no SP stands there; otherwise the failure of
// ParseSystemUse over the field, if any.
FailReason DetectRockRidge(const Byte *rootSelfField, size_t size, const CReadImageBytes &read,
                           UInt64 imageSize, CRockRidgeDetection &out);

}  // namespace NIso
}  // namespace NArchive
