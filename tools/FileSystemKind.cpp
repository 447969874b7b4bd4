// UDF answers the volume descriptor call with 1 and leaves the record alone,
// while ISO 9660 zeroes the record first and fills it, so a record filled
// with a marker that comes back untouched means UDF (ISO leaves at least its
// zero gaps at zero).
//
// On ISO 9660, the label of a tree read from the primary descriptor is its
// 32 identifier bytes copied unchanged; a Joliet label is converted and
// trimmed, so its bytes differ from the primary's, or it writes fewer or
// more than 32. Reading the label twice, into buffers filled with two
// different markers, shows exactly which bytes were written.
#include "FileSystemKind.h"

#include <cstring>

namespace {

constexpr unsigned char kMarker = 0x5A;

bool DescriptorUntouched(dvd_image_t *image) {
  ISOVolumeDiscriptor record;
  std::memset(&record, kMarker, sizeof record);
  if (dvd_image_GetVolumeDescriptor(image, &record) != 1)
    return false;
  const unsigned char *bytes = reinterpret_cast<const unsigned char *>(&record);
  for (size_t i = 0; i < sizeof record; i++)
    if (bytes[i] != kMarker)
      return false;
  return true;
}

bool LabelIsPrimaryIdentifier(dvd_image_t *image, const ISOVolumeDiscriptor &primary) {
  const unsigned char markers[] = {0x00, 0xFF};
  constexpr int kIdBytes = sizeof primary.VolumeId;
  for (unsigned char marker : markers) {
    char label[2 * kIdBytes];
    std::memset(label, marker, sizeof label);
    dvd_image_GetVolume(image, label, (int)sizeof label);
    if (std::memcmp(label, primary.VolumeId, kIdBytes) != 0)
      return false;
    for (int i = kIdBytes; i < (int)sizeof label; i++)
      if ((unsigned char)label[i] != marker)
        return false;
  }
  return true;
}

}  // namespace

FileSystemKind DetectFileSystem(dvd_image_t *image) {
  if (DescriptorUntouched(image))
    return FileSystemKind::Udf;
  ISOVolumeDiscriptor primary;
  std::memset(&primary, 0, sizeof primary);
  if (dvd_image_GetVolumeDescriptor(image, &primary) != 1)
    return FileSystemKind::Iso9660;
  return LabelIsPrimaryIdentifier(image, primary) ? FileSystemKind::Iso9660 : FileSystemKind::Joliet;
}

namespace {

struct KindNames {
  FileSystemKind kind;
  const char *name;
  const char *key;
};

const KindNames &NamesOf(FileSystemKind kind) {
  static const KindNames kNames[] = {{FileSystemKind::Udf, "UDF", "udf"},
                                     {FileSystemKind::Iso9660, "ISO 9660", "iso9660"},
                                     {FileSystemKind::Joliet, "ISO 9660 with Joliet", "joliet"}};
  for (const KindNames &names : kNames)
    if (names.kind == kind)
      return names;
  return kNames[1];
}

}  // namespace

const char *FileSystemName(FileSystemKind kind) { return NamesOf(kind).name; }

const char *FileSystemKey(FileSystemKind kind) { return NamesOf(kind).key; }
