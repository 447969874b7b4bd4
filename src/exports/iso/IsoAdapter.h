// The adapter that serves ISO 9660 images, with or without Joliet, from
// the reader's tree.
#pragma once

#include <memory>

#include "../ImageAdapter.h"

namespace NArchive {
namespace NIso {
class CVolumeReader;
struct CDir;
}  // namespace NIso
}  // namespace NArchive

class IsoAdapter : public ImageAdapter {
 public:
  IsoAdapter();
  ~IsoAdapter() override;

  dvd_image_t *Open(const char *path) override;
  void Close(dvd_image_t *image) override;
  void GetVolume(dvd_image_t *image, char *label, Int32 labelSize) override;
  dvd_dir_t *GetRootDir(dvd_image_t *image) override;
  dvd_dir_t *OpenDir(dvd_dir_t *dir, const char *name) override;
  dvd_file_t *OpenFile(dvd_dir_t *dir, const char *name) override;
  void CloseFile(dvd_file_t *file) override;
  Int64 GetFileSize(dvd_file_t *file) override;
  Int64 Seek(dvd_file_t *file, Int64 offset, Int32 origin) override;
  Int32 ReadFile(dvd_file_t *file, void *buffer, Int32 size) override;
  Int32 IsoCanBoot(dvd_image_t *image) override;
  Int64 GetBootImageSize(dvd_image_t *image) override;
  Int64 GetBootImage(dvd_image_t *image, unsigned char *buffer) override;
  Int32 GetVolumeDescriptor(dvd_image_t *image, ISOVolumeDiscriptor *record) override;
  Int32 GetDirChildCount(dvd_dir_t *dir) override;
  Int32 IsDir(dvd_dir_t *dir) override;
  Int32 GetChild(const dvd_dir_t *dir, Int32 index, char *name, Int32 nameSize, Int32 *kind,
                 Int32 *hidden) override;
  NPlatform::FileTime GetFileDate(dvd_file_t *file) override;
  NPlatform::FileTime GetDirDate(dvd_dir_t *dir) override;

  // The reader of an ISO image, whichever ISO adapter opened it; null for
  // a null image or one that another kind of adapter opened.
  static NArchive::NIso::CVolumeReader *ReaderOf(const dvd_image_t *image);

 private:
  std::unique_ptr<NArchive::NIso::CVolumeReader> _reader;
};

// The reader's nodes behind the ISO handles; null for a null handle.
const NArchive::NIso::CDir *DirOf(const dvd_dir_t *dir);
const NArchive::NIso::CDir *EntryOf(const dvd_file_t *file);
