/*
 * Opens a disc image with the UDF reader and ties the stream, the reader and the adapter into one
 * image record. Open keeps that record and the path in the adapter, where the exports find them
 * again for later opens and for closing. On failure nothing is kept, so the caller may simply
 * delete the adapter.
 */
#include "udfAdapter.h"

#include "../api/ImageOpen.h"
#include "../stream/InFileStream.h"
#include "UdfReader.h"

using namespace NArchive::NUdf;

dvd_image_t *UdfAdapter::Open(const char *path) {
  CInFileStream *stream = OpenImageStream(path);
  if (!stream)
    return nullptr;
  dvd_image_t *record = nullptr;
  CVolumeReader *reader = new CVolumeReader;
  ReadProgress progress;
  if (reader->Open(stream, &progress) == S_OK) {
    // The record takes over the stream's reference and the reader. The ISO slot stays null, which
    // DestroyImageRecord can delete harmlessly.
    record = new dvd_image_t{stream, nullptr, reader, this};
    image = record;
    this->path = path;
  } else {
    delete reader;
  }
  // Without a record nothing else owns the stream, so the reference taken by OpenImageStream is
  // given back here.
  if (!record)
    stream->Release();
  return record;
}

void UdfAdapter::Close(dvd_image_t *img) { DestroyImageRecord(img); }

void UdfAdapter::GetVolume(dvd_image_t *, char *, Int32) {}
dvd_dir_t *UdfAdapter::GetRootDir(dvd_image_t *) { return nullptr; }
dvd_dir_t *UdfAdapter::OpenDir(dvd_dir_t *, const char *) { return nullptr; }
void UdfAdapter::CloseDir(dvd_dir_t *dir) { IsoAdapter::CloseDir(dir); }
dvd_file_t *UdfAdapter::OpenFile(dvd_dir_t *, const char *) { return nullptr; }
void UdfAdapter::CloseFile(dvd_file_t *file) { delete file; }
Int64 UdfAdapter::GetFileSize(dvd_file_t *) { return 0; }
Int64 UdfAdapter::Seek(dvd_file_t *, Int64, Int32) { return 0; }
Int32 UdfAdapter::ReadFile(dvd_file_t *, void *, Int32) { return 0; }
Int32 UdfAdapter::IsoCanBoot(dvd_image_t *) { return 0; }
Int64 UdfAdapter::GetBootImageSize(dvd_image_t *) { return 0; }
Int64 UdfAdapter::GetBootImage(dvd_image_t *, unsigned char *) { return 0; }
Int32 UdfAdapter::GetVolumeDescriptor(dvd_image_t *, ISOVolumeDiscriptor *) { return 1; }
Int32 UdfAdapter::GetDirChildCount(dvd_dir_t *) { return 0; }
Int32 UdfAdapter::IsDir(dvd_dir_t *) { return 0; }
Int32 UdfAdapter::GetChild(const dvd_dir_t *, Int32, char *, Int32, Int32 *, Int32 *) { return 0; }
NPlatform::FileTime UdfAdapter::GetFileDate(dvd_file_t *) { return {0, 0}; }
NPlatform::FileTime UdfAdapter::GetDirDate(dvd_dir_t *) { return {0, 0}; }
