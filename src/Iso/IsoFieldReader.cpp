// ISO 9660 field types and records, decoded one byte at a time from the
// block buffer.
#include <cstring>

#include "../stream/StreamUtils.h"
#include "IsoReader.h"

namespace NArchive {
namespace NIso {

using namespace NLayout;

// The count goes in as the size wanted and comes back as the size read, so a block cut short
// throws just like a failed read.
void CVolumeReader::LoadBlock() {
  size_t size = BlockSize;
  if (ReadUpTo(Stream, SectorBuffer, &size) != S_OK || size != BlockSize)
    throw kReadFailure;
}

void CVolumeReader::ReadBytesAcrossBlocks(Byte *dest, size_t n) {
  while (n != 0) {
    if (SectorBufferPos >= BlockSize)
      SectorBufferPos = 0;
    // SectorBufferPos of 0 means the block is still to be loaded, not that its first byte is
    // ready. Ending on a block's last byte therefore does not load the next one. With 8 bytes left
    // and n of 20, the loop copies 8, loads a block and copies 12.
    if (SectorBufferPos == 0)
      LoadBlock();
    const size_t chunk = n < BlockSize - SectorBufferPos ? n : BlockSize - SectorBufferPos;
    std::memcpy(dest, SectorBuffer + SectorBufferPos, chunk);
    SectorBufferPos += (UInt32)chunk;
    Position += chunk;
    dest += chunk;
    n -= chunk;
  }
}

void CVolumeReader::Skip(size_t n) {
  for (; n != 0; n--)
    ReadByte();
}

void CVolumeReader::SkipZeros(size_t n) {
  for (; n != 0; n--)
    if (ReadByte() != 0)
      throw kReadFailure;
}

UInt16 CVolumeReader::ReadUInt16Le() {
  // Two statements fix the order of the reads, as C++ does not say which operand of | is evaluated
  // first. Bytes 34 12 give 0x1234.
  const unsigned b0 = ReadByte();
  return (UInt16)(b0 | (unsigned)ReadByte() << 8);
}

UInt16 CVolumeReader::ReadBothEndian16() {
  const UInt16 value = ReadUInt16Le();
  Skip(2);
  return value;
}

UInt32 CVolumeReader::ReadUInt32Le() {
  UInt32 value = 0;
  for (unsigned i = 0; i < 4; i++)
    value |= (UInt32)ReadByte() << (8 * i);
  return value;
}

UInt32 CVolumeReader::ReadUInt32Be() {
  UInt32 value = 0;
  for (unsigned i = 0; i < 4; i++)
    value = value << 8 | ReadByte();
  return value;
}

UInt32 CVolumeReader::ReadBothEndian32() {
  Byte b[8];
  ReadBytes(b, 8);
  // The second half repeats the first in reverse, so byte i must equal byte 7 - i: 01 02 00 00 00
  // 00 02 01 passes and gives 0x0201.
  for (unsigned i = 0; i < 4; i++)
    if (b[i] != b[7 - i])
      throw kReadFailure;
  return (UInt32)b[0] | (UInt32)b[1] << 8 | (UInt32)b[2] << 16 | (UInt32)b[3] << 24;
}

UInt32 CVolumeReader::ReadDigits(unsigned n) {
  UInt32 value = 0;
  for (; n != 0; n--) {
    const Byte b = ReadByte();
    // A zero byte counts as the digit 0, so a field of zero bytes reads as 0, while a space
    // throws. '2' '0' and two zero bytes give 2000.
    unsigned digit = 0;
    if (b >= '0' && b <= '9')
      digit = b - '0';
    else if (b != 0)
      throw kReadFailure;
    value = value * 10 + digit;
  }
  return value;
}

void CVolumeReader::ReadDateTime(CDateTime &d) {
  d.Year = (UInt16)ReadDigits(4);
  d.Month = (Byte)ReadDigits(2);
  d.Day = (Byte)ReadDigits(2);
  d.Hour = (Byte)ReadDigits(2);
  d.Minute = (Byte)ReadDigits(2);
  d.Second = (Byte)ReadDigits(2);
  d.Hundredths = (Byte)ReadDigits(2);
  d.GmtOffset = (signed char)ReadByte();
}

void CVolumeReader::ReadRecordingDateTime(CRecordingDateTime &t) {
  t.Year = ReadByte();
  t.Month = ReadByte();
  t.Day = ReadByte();
  t.Hour = ReadByte();
  t.Minute = ReadByte();
  t.Second = ReadByte();
  t.GmtOffset = (signed char)ReadByte();
}

// The caller has already taken the record's length byte; l is the length of the whole record, that
// byte included.
void CVolumeReader::ReadDirRecordBody(CDirRecord &r, unsigned l) {
  r.ExtendedAttributeRecordLength = ReadByte();
  if (r.ExtendedAttributeRecordLength != 0)
    throw kReadFailure;
  r.ExtentLocation = ReadBothEndian32();
  r.DataLength = ReadBothEndian32();
  ReadRecordingDateTime(r.RecordingTime);
  r.FileFlags = ReadByte();
  r.FileUnitSize = ReadByte();
  r.InterleaveGapSize = ReadByte();
  r.VolumeSequenceNumber = ReadBothEndian16();
  const unsigned idLength = ReadByte();
  r.FileId.Alloc(idLength);
  ReadBytes(r.FileId, idLength);
  // The fixed part is 33 bytes, so an identifier of even length takes one pad byte to make the
  // total even: length 8 gives pad 1 and used 42, length 1 gives pad 0 and used 34.
  const unsigned pad = 1 - (idLength & 1);
  Skip(pad);
  // Must be checked against l before l - used is formed, which is unsigned and would wrap to a
  // huge size.
  const unsigned used = kDrFileId + idLength + pad;
  if (used > l)
    throw kReadFailure;
  r.SystemUse.Alloc(l - used);
  ReadBytes(r.SystemUse, l - used);
}

// The length byte is dropped and 34 assumed, which leaves room for an identifier of at most one
// byte: length 2 makes used 36 and throws.
void CVolumeReader::ReadRootDirRecord(CDirRecord &r) {
  ReadByte();
  ReadDirRecordBody(r, kRootDirRecordSize);
}

// Starts at byte 7, with type, standard identifier and version already consumed. Fields are read
// one after another without offsets, so one wrong width would shift all that follow; the asserts
// tie the array sizes to the layout table at compile time.
void CVolumeReader::ReadVolumeDescriptor(CVolumeDescriptor &d) {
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
  static_assert(kVdEffectiveTime + kDateTimeSize == kVdFileStructureVersion, "layout");
  static_assert(sizeof d.ApplicationUse == kVdZero1395 - kVdApplicationUse, "layout");

  d.VolumeFlags = ReadByte();
  ReadBytes(d.SystemId, sizeof d.SystemId);
  ReadBytes(d.VolumeId, sizeof d.VolumeId);
  SkipZeros(kVdVolumeSpaceSize - kVdZero72);
  d.VolumeSpaceSize = ReadBothEndian32();
  ReadBytes(d.EscapeSequences, sizeof d.EscapeSequences);
  d.VolumeSetSize = ReadBothEndian16();
  d.VolumeSequenceNumber = ReadBothEndian16();
  d.LogicalBlockSize = ReadBothEndian16();
  d.PathTableSize = ReadBothEndian32();
  d.LPathTableLocation = ReadUInt32Le();
  d.LOptionalPathTableLocation = ReadUInt32Le();
  d.MPathTableLocation = ReadUInt32Be();
  d.MOptionalPathTableLocation = ReadUInt32Be();
  ReadRootDirRecord(d.RootDirRecord);
  ReadBytes(d.VolumeSetId, sizeof d.VolumeSetId);
  ReadBytes(d.PublisherId, sizeof d.PublisherId);
  ReadBytes(d.DataPreparerId, sizeof d.DataPreparerId);
  ReadBytes(d.ApplicationId, sizeof d.ApplicationId);
  ReadBytes(d.CopyrightFileId, sizeof d.CopyrightFileId);
  ReadBytes(d.AbstractFileId, sizeof d.AbstractFileId);
  ReadBytes(d.BibliographicFileId, sizeof d.BibliographicFileId);
  ReadDateTime(d.CreationTime);
  ReadDateTime(d.ModificationTime);
  ReadDateTime(d.ExpirationTime);
  ReadDateTime(d.EffectiveTime);
  d.FileStructureVersion = ReadByte();
  SkipZeros(kVdApplicationUse - kVdZero882);
  ReadBytes(d.ApplicationUse, sizeof d.ApplicationUse);
  SkipZeros(kVdEnd - kVdZero1395);
}

// Also starts at byte 7; its 32, 32 and 1977 bytes use up the rest of the 2048-byte sector.
void CVolumeReader::ReadBootRecordDescriptor(CBootRecordDescriptor &d) {
  static_assert(sizeof d.BootSystemId == kBrBootId - kBrBootSystemId, "layout");
  static_assert(sizeof d.BootId == kBrBootSystemUse - kBrBootId, "layout");
  static_assert(sizeof d.BootSystemUse == kBrEnd - kBrBootSystemUse, "layout");
  ReadBytes(d.BootSystemId, sizeof d.BootSystemId);
  ReadBytes(d.BootId, sizeof d.BootId);
  ReadBytes(d.BootSystemUse, sizeof d.BootSystemUse);
}

// MainDescriptorIndex must name a loaded descriptor, whose block size scales the number. Widening
// comes before the product: block 3000000 at 2048 bytes is 6144000000, past 32 bits.
void CVolumeReader::SeekToBlock(UInt32 block) {
  const UInt64 offset =
      (UInt64)block * VolumeDescriptors[(unsigned)MainDescriptorIndex].LogicalBlockSize;
  if (Stream->Seek((Int64)offset, NPlatform::kFileBegin, &Position) != S_OK)
    throw kReadFailure;
  // Makes the next read load a block from the new place instead of serving the old one's bytes.
  SectorBufferPos = 0;
}

}  // namespace NIso
}  // namespace NArchive
