// The adapter interface behind every export. Each format's adapter derives
// from it; the exports and the registry know only this class.
#pragma once

#include "../common/Strings.h"
#include "../platform/Platform.h"
#include "Handles.h"

struct ISOVolumeDiscriptor;

class ImageAdapter {
 public:
  // Which reader the adapter owns, so that an adapter can tell its own
  // kind of image from another without a cast that asks the type system.
  enum class Format { Iso, Udf };

  dvd_image_t *image = nullptr;
  AString path;
  Int32 refCount = 0;
  const Format format;

  explicit ImageAdapter(Format f) : format(f) {}
  ImageAdapter(const ImageAdapter &) = delete;
  ImageAdapter &operator=(const ImageAdapter &) = delete;

  // The count of opens the registry holds; shared by both adapters.
  Int32 GetRefCount() const { return refCount; }
  void AddRef() { refCount++; }
  void Release() { refCount--; }
  // Both formats' directory handles are the same record; a null one is
  // ignored.
  void CloseDir(dvd_dir_t *dir) { delete dir; }
  // All 1348 bytes to zero; 0 for null.
  static Int32 ClearVolumeDescriptor(ISOVolumeDiscriptor *record);

  // The operations each format's adapter serves.
  virtual ~ImageAdapter() {}
  virtual dvd_image_t *Open(const char *path) = 0;
  virtual void Close(dvd_image_t *image) = 0;
  virtual void GetVolume(dvd_image_t *image, char *label, Int32 labelSize) = 0;
  virtual dvd_dir_t *GetRootDir(dvd_image_t *image) = 0;
  virtual dvd_dir_t *OpenDir(dvd_dir_t *dir, const char *name) = 0;
  virtual dvd_file_t *OpenFile(dvd_dir_t *dir, const char *name) = 0;
  virtual void CloseFile(dvd_file_t *file) = 0;
  virtual Int64 GetFileSize(dvd_file_t *file) = 0;
  virtual Int64 Seek(dvd_file_t *file, Int64 offset, Int32 origin) = 0;
  virtual Int32 ReadFile(dvd_file_t *file, void *buffer, Int32 size) = 0;
  virtual Int32 IsoCanBoot(dvd_image_t *image) = 0;
  virtual Int64 GetBootImageSize(dvd_image_t *image) = 0;
  virtual Int64 GetBootImage(dvd_image_t *image, unsigned char *buffer) = 0;
  virtual Int32 GetVolumeDescriptor(dvd_image_t *image, ISOVolumeDiscriptor *record) = 0;
  virtual Int32 GetDirChildCount(dvd_dir_t *dir) = 0;
  virtual Int32 IsDir(dvd_dir_t *dir) = 0;
  virtual Int32 GetChild(const dvd_dir_t *dir, Int32 index, char *name, Int32 nameSize, Int32 *kind,
                         Int32 *hidden) = 0;
  virtual NPlatform::FileTime GetFileDate(dvd_file_t *file) = 0;
  virtual NPlatform::FileTime GetDirDate(dvd_dir_t *dir) = 0;
};
