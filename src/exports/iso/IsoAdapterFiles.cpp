// The ISO adapter's file operations: the reader reads the data, straight
// from the image at the file's extent.
#include <climits>

#include "../../Iso/IsoReader.h"
#include "../../platform/Builtins.h"
#include "../../support/TimeConvert.h"
#include "IsoAdapter.h"
#include "IsoAdapterLookup.h"

using namespace NArchive::NIso;

// The handle owns neither the image nor the entry: isoEntry points into the reader's tree, so the
// handle is usable only while that tree lives.
dvd_file_t *IsoAdapter::OpenFile(dvd_dir_t *dir, const char *name) {
  const CDir *node = DirOf(dir);
  if (!node || !name)
    return nullptr;
  // Both keys view this one string, so it has to outlive the lookup. For "README.TXT" they are
  // "README.TXT" and "README.TXT;1", which lets the host open a file by the name GetChild shows,
  // without the version.
  const AString suffixed = AString(name) + kVersionSuffix;
  const std::string_view keys[2] = {std::string_view(suffixed).substr(0, suffixed.size() - kVersionSuffixSize),
                                    suffixed};
  const Int32 index = LookupChild(*dir, false, keys, 2);
  if (index < 0)
    return nullptr;
  dvd_file_t *file = new dvd_file_t;
  file->image = dir->image;
  file->isoEntry = &node->Children[(unsigned)index];
  return file;
}

void IsoAdapter::CloseFile(dvd_file_t *file) { delete file; }

Int64 IsoAdapter::GetFileSize(dvd_file_t *file) {
  const CDir *entry = EntryOf(file);
  if (!entry)
    return 0;
  return (Int64)entry->GetSize();
}

Int64 IsoAdapter::Seek(dvd_file_t *file, Int64 offset, Int32 origin) {
  const CDir *entry = EntryOf(file);
  if (!entry)
    return 0;
  const Int64 length = (Int64)entry->GetSize();
  Int64 base = 0;
  // An origin other than 1 or 2 counts from the start. The result is held within 0 and the length:
  // in a file of 100 bytes at position 90, moving 20 on from there gives 110 and stores 100.
  if (origin == 1)
    base = file->position;
  else if (origin == 2)
    base = length;
  // Both bases are not negative, so only a huge positive offset can
  // overflow, and that lands past the end anyway.
  Int64 p;
  if (NPlatform::AddOverflows(offset, base, &p))
    p = LLONG_MAX;
  if (p < 0)
    p = 0;
  else if (p > length)
    p = length;
  file->position = p;
  return p;
}

Int32 IsoAdapter::ReadFile(dvd_file_t *file, void *buffer, Int32 size) {
  if (!EntryOf(file) || !buffer)
    return 0;
  const CDir &entry = *EntryOf(file);
  const Int64 length = (Int64)entry.GetSize();
  if (file->position >= length || size <= 0)
    return 0;
  // Positive here, because a position at or past the end has already returned. With 10 bytes left
  // and a size of 64, n is 10, so n never exceeds size and fits the Int32 result.
  const Int64 left = length - file->position;
  const UInt32 n = (UInt32)(left < size ? left : size);
  UInt32 processed = 0;
  // A failed read reports 0 bytes and leaves the position where it was, even if processed is not
  // zero.
  if (ReaderOf(file->image)->ReadFileData(entry, (UInt64)file->position, buffer, n, processed) != S_OK)
    return 0;
  file->position += processed;
  return (Int32)processed;
}

NPlatform::FileTime IsoAdapter::GetFileDate(dvd_file_t *file) {
  NPlatform::FileTime result = {0, 0};
  if (const CDir *entry = EntryOf(file))
    ConvertRecordingDate(entry->RecordingTime.Fields(), result);
  return result;
}
