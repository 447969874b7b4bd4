// The UDF adapter's files: open by path, size, seek and read through the
// entry's shared position, and the dates of files and directories.
#include "../../support/TextConvert.h"
#include "UdfAdapter.h"
#include "UdfFileRead.h"
#include "../../Udf/UdfReader.h"

using namespace NArchive::NUdf;

dvd_file_t *UdfAdapter::OpenFile(dvd_dir_t *dir, const char *name) {
  CVolumeReader *reader = OwnReader(dir);
  UString wideName;
  if (!reader || !name || !AnsiToWide(name, wideName))
    return nullptr;
  // The lookup goes by path, so a name holding backslashes can reach deeper: "b\c" opened from
  // directory "a" finds "a\b\c".
  const Int32 found = _index.FindChildNode(dir->udfFileIndex, wideName);
  if (found < 0)
    return nullptr;
  // The position belongs to the index node, not to the handle, so opening an entry again also
  // rewinds the handles already open on it.
  _index.GetNode(found)->Position = 0;
  dvd_file_t *file = new dvd_file_t;
  file->image = dir->image;
  file->udfFileIndex = found;
  return file;
}

void UdfAdapter::CloseFile(dvd_file_t *file) { delete file; }

Int64 UdfAdapter::GetFileSize(dvd_file_t *file) {
  const CVolumeReader *reader = OwnReader(file);
  const CItem *item = reader ? _index.GetItemOfNode(file->udfFileIndex) : nullptr;
  return item ? (Int64)item->Size : 0;
}

// A null handle or one of another image gives 0, whereas SeekEntry answers -1 for a reference
// outside the index.
Int64 UdfAdapter::Seek(dvd_file_t *file, Int64 offset, Int32 origin) {
  CVolumeReader *reader = OwnReader(file);
  return reader ? SeekEntry(_index, file->udfFileIndex, offset, origin) : 0;
}

Int32 UdfAdapter::ReadFile(dvd_file_t *file, void *buffer, Int32 size) {
  CVolumeReader *reader = OwnReader(file);
  return reader && buffer ? ReadEntry(*reader, _index, file->udfFileIndex, buffer, size) : 0;
}

NPlatform::FileTime UdfAdapter::GetFileDate(dvd_file_t *file) {
  const CVolumeReader *reader = OwnReader(file);
  // OwnReader has to come first: it rejects a null handle before udfFileIndex is read, and an
  // index that belongs to another image.
  return reader ? EntryTime(_index, file->udfFileIndex) : NPlatform::FileTime{0, 0};
}

NPlatform::FileTime UdfAdapter::GetDirDate(dvd_dir_t *dir) {
  const CVolumeReader *reader = OwnReader(dir);
  return reader ? EntryTime(_index, dir->udfFileIndex) : NPlatform::FileTime{0, 0};
}
