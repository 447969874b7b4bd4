// The ISO adapter's lifecycle, volume label and directory operations.
#include "IsoAdapter.h"

#include <cstring>

#include "../../Iso/IsoReader.h"
#include "../../stream/InFileStream.h"
#include "../../support/TextConvert.h"
#include "../../support/TimeConvert.h"
#include "../ImageOpen.h"
#include "IsoAdapterLookup.h"

using namespace NArchive::NIso;

namespace {

// The handle owns only its own record. The node is borrowed from the reader's tree, so it is valid
// only until Close destroys that reader.
dvd_dir_t *NewDirHandle(dvd_image_t *image, const CDir *node) {
  dvd_dir_t *dir = new dvd_dir_t;
  dir->image = image;
  dir->isoDir = node;
  return dir;
}

// Copies the shorter of the two lengths and writes no terminator: a 32-byte text with a labelSize
// of 16 fills exactly 16 bytes. labelSize must not be negative, since the cast would make it huge;
// GetVolume rejects that first.
void CopyLabel(const char *text, size_t length, char *label, Int32 labelSize) {
  std::memcpy(label, text, length < (size_t)labelSize ? length : (size_t)labelSize);
}

}  // namespace

IsoAdapter::IsoAdapter() : ImageAdapter(Format::Iso) {}
IsoAdapter::~IsoAdapter() = default;

CVolumeReader *IsoAdapter::ReaderOf(const dvd_image_t *image) {
  // Any ISO adapter's image will do: the host may hand one adapter's
  // handles to the operations of another.
  if (!image || !image->adapter || image->adapter->format != Format::Iso)
    return nullptr;
  // The format check above is what makes this cast valid.
  return static_cast<const IsoAdapter *>(image->adapter)->_reader.get();
}

// The record stores the node as a plain const void pointer, so the cast relies on isoDir having
// been set from a CDir, as NewDirHandle does.
const CDir *DirOf(const dvd_dir_t *dir) { return dir ? static_cast<const CDir *>(dir->isoDir) : nullptr; }
const CDir *EntryOf(const dvd_file_t *file) { return file ? static_cast<const CDir *>(file->isoEntry) : nullptr; }

dvd_image_t *IsoAdapter::Open(const char *path) {
  return OpenImageRecord(*this, path, _reader,
                         [](CVolumeReader &reader, IInStream *stream) { return reader.Open(stream); });
}

void IsoAdapter::Close(dvd_image_t *img) {
  // The reader may still hold the stream, which DestroyImageRecord deletes whatever its count, so
  // the reader has to go first.
  _reader.reset();
  DestroyImageRecord(img);
}

void IsoAdapter::GetVolume(dvd_image_t *img, char *label, Int32 labelSize) {
  const CVolumeReader *reader = ReaderOf(img);
  if (!reader || !label || labelSize <= 0)
    return;
  if (reader->MainDescriptorIndex < 0 || (unsigned)reader->MainDescriptorIndex >= reader->VolumeDescriptors.Size())
    return;
  const Byte *volumeId = reader->VolumeDescriptors[(unsigned)reader->MainDescriptorIndex].VolumeId;
  // sizeof does not evaluate its operand, so no descriptor is touched, and the result is a
  // constant that can size the array below.
  const size_t idSize = sizeof reader->VolumeDescriptors[0].VolumeId;
  // Outside Joliet the identifier is copied byte for byte, trailing padding included; only the
  // Joliet path below trims spaces.
  if (!reader->IsJoliet()) {
    CopyLabel(reinterpret_cast<const char *>(volumeId), idSize, label, labelSize);
    return;
  }
  // The extra zeroed unit ends the text even when the identifier is full: 32 bytes make 16 units
  // in an array of 17.
  char16_t units[idSize / 2 + 1] = {};
  SwapUcs2(volumeId, idSize, units);
  char *text = WideToAnsiZ(units);
  if (!text)
    return;
  size_t length = std::strlen(text);
  // A label of nothing but spaces shrinks to length 0, and then no byte of the caller's buffer is
  // written.
  while (length > 0 && text[length - 1] == ' ')
    length--;
  CopyLabel(text, length, label, labelSize);
  delete[] text;
}

dvd_dir_t *IsoAdapter::GetRootDir(dvd_image_t *img) {
  const CVolumeReader *reader = ReaderOf(img);
  if (!reader)
    return nullptr;
  return NewDirHandle(img, &reader->RootDir);
}

dvd_dir_t *IsoAdapter::OpenDir(dvd_dir_t *dir, const char *name) {
  const CDir *node = DirOf(dir);
  if (!node || !name)
    return nullptr;
  const std::string_view key(name);
  // LookupChild takes an array of keys, here just one, and its result indexes node->Children
  // directly; a negative result means no match.
  const Int32 index = LookupChild(*dir, true, &key, 1);
  if (index < 0)
    return nullptr;
  return NewDirHandle(dir->image, &node->Children[(unsigned)index]);
}

Int32 IsoAdapter::GetDirChildCount(dvd_dir_t *dir) {
  const CDir *node = DirOf(dir);
  if (!node)
    return -1;
  // Counts files and directories together; GetChild accepts indexes from 0 to one less than this.
  return (Int32)node->Children.Size();
}

Int32 IsoAdapter::IsDir(dvd_dir_t *dir) {
  const CDir *node = DirOf(dir);
  if (!node)
    return 0;
  return node->IsDir() ? 1 : 0;
}

Int32 IsoAdapter::GetChild(const dvd_dir_t *dir, Int32 index, char *name, Int32 nameSize, Int32 *kind,
                           Int32 *hidden) {
  const CDir *node = DirOf(dir);
  if (!node || index < 0 || (unsigned)index >= node->Children.Size())
    return 0;
  // A null name is accepted when nameSize is 0 or less, so a caller can ask for just the kind and
  // the hidden flag.
  if ((!name && nameSize > 0) || !kind || !hidden)
    return 0;
  const CDir &child = node->Children[(unsigned)index];
  char childName[kNameBufferSize];
  size_t length = EntryName(*ReaderOf(dir->image), child, childName);
  // Only files lose the version suffix. The strict comparison keeps a name that is nothing but the
  // suffix from becoming empty, and keeps the unsigned subtraction from wrapping on shorter names.
  if (!child.IsDir() && length > kVersionSuffixSize &&
      std::memcmp(childName + length - kVersionSuffixSize, kVersionSuffix, kVersionSuffixSize) == 0)
    length -= kVersionSuffixSize;
  // A longer name is cut without notice and no terminator is added: 12 bytes into a nameSize of 8
  // copies the first 8.
  if (nameSize > 0)
    std::memcpy(name, childName, length < (size_t)nameSize ? length : (size_t)nameSize);
  *kind = child.IsDir() ? 1 : 2;
  *hidden = child.IsHidden() ? 1 : 0;
  return 1;
}

NPlatform::FileTime IsoAdapter::GetDirDate(dvd_dir_t *dir) {
  NPlatform::FileTime result = {0, 0};
  if (const CDir *node = DirOf(dir))
    ConvertRecordingDate(node->RecordingTime.Fields(), result);
  return result;
}
