// The adapter interface behind every export, and its ISO 9660
// implementation. UdfAdapter derives from it.
#pragma once

#include "../api/Handles.h"
#include "../common/MyString.h"
#include "../platform/Platform.h"

struct ISOVolumeDiscriptor;

class IsoAdapter {
 public:
  dvd_image_t *image = nullptr;
  AString path;
  Int32 refCount = 0;

  IsoAdapter() = default;
  IsoAdapter(const IsoAdapter &) = delete;
  IsoAdapter &operator=(const IsoAdapter &) = delete;

  // The virtual operations, in their fixed order.
  virtual Int32 GetRefCount() { return refCount; }
  virtual void AddRef() { refCount++; }
  virtual void Release() { refCount--; }
  virtual ~IsoAdapter() {}
  virtual dvd_image_t *Open(const char *path);
  virtual void Close(dvd_image_t *image);
  virtual void GetVolume(dvd_image_t *image, char *label, Int32 labelSize);
  virtual dvd_dir_t *GetRootDir(dvd_image_t *image);
  virtual dvd_dir_t *OpenDir(dvd_dir_t *dir, const char *name);
  virtual void CloseDir(dvd_dir_t *dir);
  virtual dvd_file_t *OpenFile(dvd_dir_t *dir, const char *name);
  virtual void CloseFile(dvd_file_t *file);
  virtual Int64 GetFileSize(dvd_file_t *file);
  virtual Int64 Seek(dvd_file_t *file, Int64 offset, Int32 origin);
  virtual Int32 ReadFile(dvd_file_t *file, void *buffer, Int32 size);
  virtual Int32 IsoCanBoot(dvd_image_t *image);
  virtual Int64 GetBootImageSize(dvd_image_t *image);
  virtual Int64 GetBootImage(dvd_image_t *image, unsigned char *buffer);
  virtual Int32 ClearVolumeDescriptor(ISOVolumeDiscriptor *record);
  virtual Int32 GetVolumeDescriptor(dvd_image_t *image, ISOVolumeDiscriptor *record);
  virtual Int32 GetDirChildCount(dvd_dir_t *dir);
  virtual Int32 IsDir(dvd_dir_t *dir);
  virtual Int32 GetChild(const dvd_dir_t *dir, Int32 index, char *name, Int32 nameSize, Int32 *kind,
                         Int32 *hidden);
  virtual NPlatform::FileTime GetFileDate(dvd_file_t *file);
  virtual NPlatform::FileTime GetDirDate(dvd_dir_t *dir);
};
