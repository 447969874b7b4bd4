#include "IsoDecode.h"

#include <cstring>

#include "../common/ByteOrder.h"

namespace NArchive {
namespace NIso {

using namespace NLayout;

namespace {

FailReason RequireZeros(const Byte *p, size_t n) {
  for (size_t i = 0; i < n; i++)
    if (p[i] != 0)
      return FailReason::BadDescriptor;
  return FailReason::None;
}

// ECMA-119 7.2.3: the big-endian copy of a 16-bit field is not compared;
// discs that get it wrong are still read.
UInt16 DecodeBoth16(const Byte *p) { return GetLe16(p); }

}  // namespace

FailReason DecodeBoth32(const Byte *p, UInt32 &value) {
  UInt32 v;
  if (!GetBoth32(p, v))
    return FailReason::BadBothEndian;
  value = v;
  return FailReason::None;
}

FailReason DecodeDigits(const Byte *p, unsigned n, UInt32 &value) {
  UInt32 v = 0;
  for (unsigned i = 0; i < n; i++) {
    unsigned digit = 0;
    if (p[i] >= '0' && p[i] <= '9')
      digit = p[i] - '0';
    else if (p[i] != 0)
      return FailReason::BadDescriptor;
    v = v * 10 + digit;
  }
  value = v;
  return FailReason::None;
}

FailReason DecodeDateTime(const Byte *p, CDateTime &d) {
  UInt32 year, month, day, hour, minute, second, hundredths;
  RETURN_IF_FAILED(DecodeDigits(p + kDtYear, kDtMonth - kDtYear, year));
  RETURN_IF_FAILED(DecodeDigits(p + kDtMonth, kDtDay - kDtMonth, month));
  RETURN_IF_FAILED(DecodeDigits(p + kDtDay, kDtHour - kDtDay, day));
  RETURN_IF_FAILED(DecodeDigits(p + kDtHour, kDtMinute - kDtHour, hour));
  RETURN_IF_FAILED(DecodeDigits(p + kDtMinute, kDtSecond - kDtMinute, minute));
  RETURN_IF_FAILED(DecodeDigits(p + kDtSecond, kDtHundredths - kDtSecond, second));
  RETURN_IF_FAILED(DecodeDigits(p + kDtHundredths, kDtGmtOffset - kDtHundredths, hundredths));
  d.Year = (UInt16)year;
  d.Month = (Byte)month;
  d.Day = (Byte)day;
  d.Hour = (Byte)hour;
  d.Minute = (Byte)minute;
  d.Second = (Byte)second;
  d.Hundredths = (Byte)hundredths;
  d.GmtOffset = (signed char)p[kDtGmtOffset];
  return FailReason::None;
}

// Unlike the descriptor dates these are plain binary bytes, so nothing here can fail. Year stays
// as recorded, counted from 1900.
void DecodeRecordingDateTime(const Byte *p, CRecordingDateTime &t) {
  t.Year = p[kRdYear];
  t.Month = p[kRdMonth];
  t.Day = p[kRdDay];
  t.Hour = p[kRdHour];
  t.Minute = p[kRdMinute];
  t.Second = p[kRdSecond];
  t.GmtOffset = (signed char)p[kRdGmtOffset];
}

FailReason DecodeRecordFields(const Byte *p, unsigned length, CRecordFields &r) {
  static_assert(kDrRecordingTime + kRecordingDateTimeSize == kDrFileFlags, "layout");
  // The fixed part and the identifier's pad must fit: 34 bytes at least.
  if (length < kRootDirRecordSize)
    return FailReason::BadDirectoryEntry;
  r.ExtendedAttributeRecordLength = p[kDrExtAttrLength];
  if (r.ExtendedAttributeRecordLength != 0)
    return FailReason::BadDirectoryEntry;
  RETURN_IF_FAILED(DecodeBoth32(p + kDrExtentLocation, r.ExtentLocation));
  RETURN_IF_FAILED(DecodeBoth32(p + kDrDataLength, r.DataLength));
  DecodeRecordingDateTime(p + kDrRecordingTime, r.RecordingTime);
  r.FileFlags = p[kDrFileFlags];
  r.FileUnitSize = p[kDrFileUnitSize];
  r.InterleaveGapSize = p[kDrInterleaveGapSize];
  r.VolumeSequenceNumber = DecodeBoth16(p + kDrVolumeSequenceNumber);
  const unsigned idLength = p[kDrFileIdLength];
  // ECMA-119 9.1.12: a pad byte follows an identifier of even length.
  const unsigned used = kDrFileId + idLength + (1 - (idLength & 1));
  if (used > length)
    return FailReason::BadDirectoryEntry;
  r.FileIdOffset = kDrFileId;
  r.FileIdSize = idLength;
  r.SystemUseOffset = used;
  r.SystemUseSize = length - used;
  return FailReason::None;
}

FailReason DecodeDirRecord(const Byte *p, unsigned length, CDirRecord &r) {
  CRecordFields f;
  RETURN_IF_FAILED(DecodeRecordFields(p, length, f));
  static_cast<CRecordFields &>(r) = f;
  r.FileId.CopyFrom(p + f.FileIdOffset, f.FileIdSize);
  return FailReason::None;
}

FailReason DecodeVolumeDescriptor(const Byte *s, CVolumeDescriptor &d) {
  static_assert(sizeof d.SystemId == kVdVolumeId - kVdSystemId, "layout");
  static_assert(sizeof d.VolumeId == kVdZero72 - kVdVolumeId, "layout");
  static_assert(sizeof d.EscapeSequences == kVdVolumeSetSize - kVdEscapeSequences, "layout");
  static_assert(kVdRootDirRecord + kRootDirRecordSize == kVdVolumeSetId, "layout");
  static_assert(sizeof d.VolumeSetId == kVdPublisherId - kVdVolumeSetId, "layout");
  static_assert(sizeof d.PublisherId == kVdDataPreparerId - kVdPublisherId, "layout");
  static_assert(sizeof d.DataPreparerId == kVdApplicationId - kVdDataPreparerId, "layout");
  static_assert(sizeof d.ApplicationId == kVdCopyrightFileId - kVdApplicationId, "layout");
  static_assert(sizeof d.CopyrightFileId == kVdAbstractFileId - kVdCopyrightFileId, "layout");
  static_assert(sizeof d.AbstractFileId == kVdBibliographicFileId - kVdAbstractFileId, "layout");
  static_assert(sizeof d.BibliographicFileId == kVdCreationTime - kVdBibliographicFileId, "layout");
  static_assert(kVdCreationTime + kDateTimeSize == kVdModificationTime, "layout");
  static_assert(kVdEffectiveTime + kDateTimeSize == kVdFileStructureVersion, "layout");
  static_assert(sizeof d.ApplicationUse == kVdZero1395 - kVdApplicationUse, "layout");

  d.VolumeFlags = s[kVdVolumeFlags];
  std::memcpy(d.SystemId, s + kVdSystemId, sizeof d.SystemId);
  std::memcpy(d.VolumeId, s + kVdVolumeId, sizeof d.VolumeId);
  RETURN_IF_FAILED(RequireZeros(s + kVdZero72, kVdVolumeSpaceSize - kVdZero72));
  RETURN_IF_FAILED(DecodeBoth32(s + kVdVolumeSpaceSize, d.VolumeSpaceSize));
  std::memcpy(d.EscapeSequences, s + kVdEscapeSequences, sizeof d.EscapeSequences);
  d.VolumeSetSize = DecodeBoth16(s + kVdVolumeSetSize);
  d.VolumeSequenceNumber = DecodeBoth16(s + kVdVolumeSequenceNumber);
  d.LogicalBlockSize = DecodeBoth16(s + kVdLogicalBlockSize);
  RETURN_IF_FAILED(DecodeBoth32(s + kVdPathTableSize, d.PathTableSize));
  d.LPathTableLocation = GetLe32(s + kVdLPathTableLocation);
  d.LOptionalPathTableLocation = GetLe32(s + kVdLOptionalPathTableLocation);
  d.MPathTableLocation = GetBe32(s + kVdMPathTableLocation);
  d.MOptionalPathTableLocation = GetBe32(s + kVdMOptionalPathTableLocation);
  // The root record's length byte is not looked at: its size is fixed.
  RETURN_IF_FAILED(DecodeDirRecord(s + kVdRootDirRecord, kRootDirRecordSize, d.RootDirRecord));
  std::memcpy(d.VolumeSetId, s + kVdVolumeSetId, sizeof d.VolumeSetId);
  std::memcpy(d.PublisherId, s + kVdPublisherId, sizeof d.PublisherId);
  std::memcpy(d.DataPreparerId, s + kVdDataPreparerId, sizeof d.DataPreparerId);
  std::memcpy(d.ApplicationId, s + kVdApplicationId, sizeof d.ApplicationId);
  std::memcpy(d.CopyrightFileId, s + kVdCopyrightFileId, sizeof d.CopyrightFileId);
  std::memcpy(d.AbstractFileId, s + kVdAbstractFileId, sizeof d.AbstractFileId);
  std::memcpy(d.BibliographicFileId, s + kVdBibliographicFileId, sizeof d.BibliographicFileId);
  RETURN_IF_FAILED(DecodeDateTime(s + kVdCreationTime, d.CreationTime));
  RETURN_IF_FAILED(DecodeDateTime(s + kVdModificationTime, d.ModificationTime));
  RETURN_IF_FAILED(DecodeDateTime(s + kVdExpirationTime, d.ExpirationTime));
  RETURN_IF_FAILED(DecodeDateTime(s + kVdEffectiveTime, d.EffectiveTime));
  d.FileStructureVersion = s[kVdFileStructureVersion];
  RETURN_IF_FAILED(RequireZeros(s + kVdZero882, kVdApplicationUse - kVdZero882));
  std::memcpy(d.ApplicationUse, s + kVdApplicationUse, sizeof d.ApplicationUse);
  return RequireZeros(s + kVdZero1395, kVdEnd - kVdZero1395);
}

// Copies without checking anything. GetBootCatalogBlock later compares BootSystemId and takes the
// catalog's block number from the first four bytes of BootSystemUse.
void DecodeBootRecordDescriptor(const Byte *s, CBootRecordDescriptor &d) {
  static_assert(sizeof d.BootSystemId == kBrBootId - kBrBootSystemId, "layout");
  static_assert(sizeof d.BootId == kBrBootSystemUse - kBrBootId, "layout");
  static_assert(sizeof d.BootSystemUse == kBrEnd - kBrBootSystemUse, "layout");
  std::memcpy(d.BootSystemId, s + kBrBootSystemId, sizeof d.BootSystemId);
  std::memcpy(d.BootId, s + kBrBootId, sizeof d.BootId);
  std::memcpy(d.BootSystemUse, s + kBrBootSystemUse, sizeof d.BootSystemUse);
}

}  // namespace NIso
}  // namespace NArchive
