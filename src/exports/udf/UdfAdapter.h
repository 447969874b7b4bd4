// The adapter that serves UDF images through its path index over the
// reader's model.
#pragma once

#include <memory>

#include "../ImageAdapter.h"
#include "UdfIndex.h"

namespace NArchive {
namespace NUdf {
class CVolumeReader;
}
}  // namespace NArchive

class UdfAdapter : public ImageAdapter {
 public:
  UdfAdapter();
  ~UdfAdapter() override;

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

  // Built on the first GetRootDir.
  const NArchive::NUdf::CAdapterIndex &Index() const { return _index; }
  // The reader of the image this adapter opened; null before Open.
  const NArchive::NUdf::CVolumeReader *Reader() const { return _reader.get(); }

 private:
  std::unique_ptr<NArchive::NUdf::CVolumeReader> _reader;
  NArchive::NUdf::CAdapterIndex _index;

  // The reader of an image this adapter opened; null for any other image.
  NArchive::NUdf::CVolumeReader *OwnReader(const dvd_image_t *image) const;
  NArchive::NUdf::CVolumeReader *OwnReader(const dvd_dir_t *dir) const;
  NArchive::NUdf::CVolumeReader *OwnReader(const dvd_file_t *file) const;
};
