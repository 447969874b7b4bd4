// The ISO adapter's lifecycle, volume label and directory operations.
#include "IsoAdapter.h"

#include <cstring>

#include "../ImageOpen.h"
#include "../../stream/InFileStream.h"
#include "../../support/TextConvert.h"
#include "../../support/TimeConvert.h"
#include "IsoAdapterLookup.h"
#include "../../Iso/IsoReader.h"

using namespace NArchive::NIso;

namespace {

const CVolumeReader *ReaderOf(const dvd_image_t *image) { return image ? image->isoReader : nullptr; }

dvd_dir_t *NewDirHandle(dvd_image_t *image, CDir *node) {
  dvd_dir_t *dir = new dvd_dir_t;
  dir->image = image;
  dir->isoDir = node;
  return dir;
}

void CopyLabel(const char *text, size_t length, char *label, Int32 labelSize) {
  std::memcpy(label, text, length < (size_t)labelSize ? length : (size_t)labelSize);
}

}  // namespace

dvd_image_t *IsoAdapter::Open(const char *path) {
  return OpenImageRecord(*this, path, &dvd_image_t::isoReader,
                         [](CVolumeReader &reader, IInStream *stream) { return reader.Open(stream); });
}

void IsoAdapter::Close(dvd_image_t *img) { DestroyImageRecord(img); }

void IsoAdapter::GetVolume(dvd_image_t *img, char *label, Int32 labelSize) {
  const CVolumeReader *reader = ReaderOf(img);
  if (!reader || !label || labelSize <= 0)
    return;
  if (reader->MainDescriptorIndex < 0 || (unsigned)reader->MainDescriptorIndex >= reader->VolumeDescriptors.Size())
    return;
  const Byte *volumeId = reader->VolumeDescriptors[(unsigned)reader->MainDescriptorIndex].VolumeId;
  const size_t idSize = sizeof reader->VolumeDescriptors[0].VolumeId;
  if (!reader->IsJoliet()) {
    CopyLabel(reinterpret_cast<const char *>(volumeId), idSize, label, labelSize);
    return;
  }
  char16_t units[idSize / 2 + 1] = {};
  SwapUcs2(volumeId, idSize, units);
  char *text = WideToAnsiZ(units);
  if (!text)
    return;
  size_t length = std::strlen(text);
  while (length > 0 && text[length - 1] == ' ')
    length--;
  CopyLabel(text, length, label, labelSize);
  delete[] text;
}

dvd_dir_t *IsoAdapter::GetRootDir(dvd_image_t *img) {
  if (!ReaderOf(img))
    return nullptr;
  return NewDirHandle(img, &img->isoReader->RootDir);
}

dvd_dir_t *IsoAdapter::OpenDir(dvd_dir_t *dir, const char *name) {
  if (!dir || !dir->isoDir || !name)
    return nullptr;
  const std::string_view key(name);
  const Int32 index = LookupChild(*dir, true, &key, 1);
  if (index < 0)
    return nullptr;
  return NewDirHandle(dir->image, &dir->isoDir->Children[(unsigned)index]);
}

Int32 IsoAdapter::GetDirChildCount(dvd_dir_t *dir) {
  if (!dir || !dir->isoDir)
    return -1;
  return (Int32)dir->isoDir->Children.Size();
}

Int32 IsoAdapter::IsDir(dvd_dir_t *dir) {
  if (!dir || !dir->isoDir)
    return 0;
  return dir->isoDir->IsDir() ? 1 : 0;
}

Int32 IsoAdapter::GetChild(const dvd_dir_t *dir, Int32 index, char *name, Int32 nameSize, Int32 *kind,
                           Int32 *hidden) {
  if (!dir || !dir->isoDir || index < 0 || (unsigned)index >= dir->isoDir->Children.Size())
    return 0;
  if ((!name && nameSize > 0) || !kind || !hidden)
    return 0;
  const CDir &child = dir->isoDir->Children[(unsigned)index];
  char childName[kNameBufferSize];
  size_t length = EntryName(*dir->image->isoReader, child, childName);
  if (!child.IsDir() && length > kVersionSuffixSize &&
      std::memcmp(childName + length - kVersionSuffixSize, kVersionSuffix, kVersionSuffixSize) == 0)
    length -= kVersionSuffixSize;
  if (nameSize > 0)
    std::memcpy(name, childName, length < (size_t)nameSize ? length : (size_t)nameSize);
  *kind = child.IsDir() ? 1 : 2;
  *hidden = child.IsHidden() ? 1 : 0;
  return 1;
}

NPlatform::FileTime IsoAdapter::GetDirDate(dvd_dir_t *dir) {
  NPlatform::FileTime result = {0, 0};
  if (dir && dir->isoDir)
    ConvertRecordingDate(dir->isoDir->RecordingTime.Fields(), result);
  return result;
}
