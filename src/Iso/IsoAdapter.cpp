#include "IsoAdapter.h"

#include <cstring>

#include "../../include/dvd_image.h"
#include "../api/ImageOpen.h"
#include "../stream/InFileStream.h"
#include "IsoReader.h"

using namespace NArchive::NIso;

dvd_image_t *IsoAdapter::Open(const char *path) {
  CInFileStream *stream = OpenImageStream(path);
  if (!stream)
    return nullptr;
  dvd_image_t *record = nullptr;
  CVolumeReader *reader = new CVolumeReader;
  if (reader->Open(stream) == S_OK) {
    record = new dvd_image_t{stream, reader, nullptr, this};
    image = record;
    this->path = path;
  } else {
    delete reader;
  }
  if (!record)
    stream->Release();
  return record;
}

void IsoAdapter::Close(dvd_image_t *img) { DestroyImageRecord(img); }

void IsoAdapter::GetVolume(dvd_image_t *, char *, Int32) {}
dvd_dir_t *IsoAdapter::GetRootDir(dvd_image_t *) { return nullptr; }
dvd_dir_t *IsoAdapter::OpenDir(dvd_dir_t *, const char *) { return nullptr; }
void IsoAdapter::CloseDir(dvd_dir_t *dir) { delete dir; }
dvd_file_t *IsoAdapter::OpenFile(dvd_dir_t *, const char *) { return nullptr; }
void IsoAdapter::CloseFile(dvd_file_t *file) { delete file; }
Int64 IsoAdapter::GetFileSize(dvd_file_t *) { return 0; }
Int64 IsoAdapter::Seek(dvd_file_t *, Int64, Int32) { return 0; }
Int32 IsoAdapter::ReadFile(dvd_file_t *, void *, Int32) { return 0; }
Int32 IsoAdapter::IsoCanBoot(dvd_image_t *) { return 0; }
Int64 IsoAdapter::GetBootImageSize(dvd_image_t *) { return 0; }
Int64 IsoAdapter::GetBootImage(dvd_image_t *, unsigned char *) { return 0; }

Int32 IsoAdapter::ClearVolumeDescriptor(ISOVolumeDiscriptor *record) {
  if (!record)
    return 0;
  std::memset(record, 0, sizeof(*record));
  return 1;
}

Int32 IsoAdapter::GetVolumeDescriptor(dvd_image_t *, ISOVolumeDiscriptor *) { return 0; }
Int32 IsoAdapter::GetDirChildCount(dvd_dir_t *) { return -1; }
Int32 IsoAdapter::IsDir(dvd_dir_t *) { return 0; }
Int32 IsoAdapter::GetChild(const dvd_dir_t *, Int32, char *, Int32, Int32 *, Int32 *) { return 0; }
NPlatform::FileTime IsoAdapter::GetFileDate(dvd_file_t *) { return {0, 0}; }
NPlatform::FileTime IsoAdapter::GetDirDate(dvd_dir_t *) { return {0, 0}; }
