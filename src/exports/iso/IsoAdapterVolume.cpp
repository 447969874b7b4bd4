// The ISO adapter's copy of the primary volume descriptor and its El Torito
// boot image queries.
#include <cstddef>
#include <cstring>

#include "../../../include/dvd_image.h"
#include "../../Iso/IsoReader.h"
#include "../../support/TimeConvert.h"
#include "IsoAdapter.h"

using namespace NArchive::NIso;

// These offsets pin the record's binary layout, so a moved, resized or repacked field stops the
// build. From CreationTime at 792 to ApplicationUse at 825 there are 33 bytes: four dates of 8
// bytes and one byte more.
static_assert(offsetof(ISOVolumeDiscriptor, SystemId) == 1, "record layout");
static_assert(offsetof(ISOVolumeDiscriptor, VolumeId) == 37, "record layout");
static_assert(offsetof(ISOVolumeDiscriptor, VolumeSpaceSize) == 76, "record layout");
static_assert(offsetof(ISOVolumeDiscriptor, VolumeSetSize) == 116, "record layout");
static_assert(offsetof(ISOVolumeDiscriptor, PathTableSize) == 124, "record layout");
static_assert(offsetof(ISOVolumeDiscriptor, VolumeSetId) == 144, "record layout");
static_assert(offsetof(ISOVolumeDiscriptor, BibliographicFileId) == 752, "record layout");
static_assert(offsetof(ISOVolumeDiscriptor, CreationTime) == 792, "record layout");
static_assert(offsetof(ISOVolumeDiscriptor, ApplicationUse) == 825, "record layout");
static_assert(offsetof(ISOVolumeDiscriptor, JolietFlag) == 1344, "record layout");

namespace {

// Both widths are deduced from the arrays, so a mismatch fails to compile. The whole field is
// copied as it stands and no terminator is added; a reader of the record must go by the field's
// width.
template <size_t N, size_t M>
void CopyField(char (&to)[N], const Byte (&from)[M]) {
  static_assert(N == M, "field widths");
  std::memcpy(to, from, N);
}

void FillDates(const CVolumeDescriptor &d, ISOVolumeDiscriptor &record) {
  // The two arrays are paired by index and must keep the same order. If the expiration date does
  // not convert, creation and modification are already stored, while expiration and effective keep
  // what the record held before.
  const CDateTime *dates[] = {&d.CreationTime, &d.ModificationTime, &d.ExpirationTime, &d.EffectiveTime};
  _FILETIME *slots[] = {&record.CreationTime, &record.ModificationTime, &record.ExpirationTime,
                        &record.EffectiveTime};
  // The first date that is not a calendar date ends the chain.
  for (unsigned i = 0; i < 4; i++) {
    NPlatform::FileTime ft;
    if (!ConvertVolumeDate(dates[i]->Fields(), ft))
      return;
    slots[i]->dwLowDateTime = ft.dwLowDateTime;
    slots[i]->dwHighDateTime = ft.dwHighDateTime;
  }
}

}  // namespace

Int32 IsoAdapter::GetVolumeDescriptor(dvd_image_t *img, ISOVolumeDiscriptor *record) {
  if (!img || !record)
    return 0;
  // Cleared before the image is examined, so a call that returns 0 for an image without an ISO
  // reader or descriptors still overwrites the caller's record. The dates that FillDates skips
  // also keep their cleared values.
  ClearVolumeDescriptor(record);
  const CVolumeReader *reader = ReaderOf(img);
  if (!reader || reader->VolumeDescriptors.IsEmpty())
    return 0;
  const CVolumeDescriptor &d = reader->VolumeDescriptors[0];
  record->VolumeFlags = d.VolumeFlags;
  CopyField(record->SystemId, d.SystemId);
  CopyField(record->VolumeId, d.VolumeId);
  record->VolumeSpaceSize = d.VolumeSpaceSize;
  CopyField(record->EscapeSequences, d.EscapeSequences);
  record->VolumeSetSize = d.VolumeSetSize;
  record->VolumeSequenceNumber = d.VolumeSequenceNumber;
  record->LogicalBlockSize = d.LogicalBlockSize;
  record->PathTableSize = d.PathTableSize;
  record->LPathTableLocation = d.LPathTableLocation;
  record->LOptionalPathTableLocation = d.LOptionalPathTableLocation;
  record->MPathTableLocation = d.MPathTableLocation;
  record->MOptionalPathTableLocation = d.MOptionalPathTableLocation;
  CopyField(record->VolumeSetId, d.VolumeSetId);
  CopyField(record->PublisherId, d.PublisherId);
  CopyField(record->DataPreparerId, d.DataPreparerId);
  CopyField(record->ApplicationId, d.ApplicationId);
  CopyField(record->CopyrightFileId, d.CopyrightFileId);
  CopyField(record->AbstractFileId, d.AbstractFileId);
  CopyField(record->BibliographicFileId, d.BibliographicFileId);
  FillDates(d, *record);
  record->FileStructureVersion = d.FileStructureVersion;
  CopyField(record->ApplicationUse, d.ApplicationUse);
  record->JolietFlag = d.IsJoliet() ? 1 : 0;
  return 1;
}

// Tells only that a boot record was seen; no boot image is looked up or read here.
Int32 IsoAdapter::IsoCanBoot(dvd_image_t *img) {
  const CVolumeReader *reader = ReaderOf(img);
  return reader && reader->BootRecordSeen ? 1 : 0;
}

Int64 IsoAdapter::GetBootImageSize(dvd_image_t *img) {
  const CVolumeReader *reader = ReaderOf(img);
  if (!reader)
    return 0;
  return (Int64)reader->GetBootEntryImageSize(0);
}

// The buffer must hold as many bytes as GetBootImageSize returns, since no capacity is passed. A
// null buffer gets a fixed 4, which is not the image's size.
Int64 IsoAdapter::GetBootImage(dvd_image_t *img, unsigned char *buffer) {
  CVolumeReader *reader = ReaderOf(img);
  if (!reader)
    return 0;
  UInt64 expected = (UInt64)GetBootImageSize(img);
  if (!buffer)
    return 4;
  const Int32 count = reader->ReadBootImage(buffer, expected);
  // The sign is tested first because a negative count turns into a huge unsigned number: -1 would
  // become 2^64 - 1 and pass as a full read. A short read also gives -1.
  if (count < 0 || (UInt64)(Int64)count < expected)
    return -1;
  return count;
}
