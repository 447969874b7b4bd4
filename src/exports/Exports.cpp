// The twenty exported functions. All but OpenA and Close dispatch to the
// adapter recorded in the handle's image; a null handle gets the
// operation's failure value.
#ifndef DVD_IMAGE_BUILDING
#define DVD_IMAGE_BUILDING
#endif
#include "../../include/dvd_image.h"

#include <cstring>

#include "iso/IsoAdapter.h"
#include "udf/UdfAdapter.h"
#include "../platform/Abi.h"
#include "ImageRegistry.h"

// ToHost copies the two halves by name; this check additionally stops the build if the public and
// internal structures ever differ in size.
static_assert(sizeof(_FILETIME) == sizeof(NPlatform::FileTime), "FILETIME layout");

namespace {

// The overloads follow the handle to its image and on to the adapter, and a null at any link comes
// out as null. Each directory or file call therefore reads the image record, which must still
// exist at that point.
ImageAdapter *AdapterOf(const dvd_image_t *image) { return image ? image->adapter : nullptr; }
ImageAdapter *AdapterOf(const dvd_dir_t *dir) { return dir ? AdapterOf(dir->image) : nullptr; }
ImageAdapter *AdapterOf(const dvd_file_t *file) { return file ? AdapterOf(file->image) : nullptr; }

_FILETIME ToHost(const NPlatform::FileTime &t) {
  _FILETIME r;
  r.dwLowDateTime = t.dwLowDateTime;
  r.dwHighDateTime = t.dwHighDateTime;
  return r;
}

}  // namespace

extern "C" {

// Opening a path that is already open returns the same image pointer and raises its adapter's
// count. Two opens of one path give one image with a count of 2, and it takes two calls to Close
// to destroy it.
DVD_EXPORT dvd_image_t *DVD_IMAGE_CALL dvd_image_OpenA(const char *path) {
  if (!path)
    return nullptr;
  ImageRegistry &registry = ImageRegistry::Instance();
  ImageAdapter *adapter = registry.Find(path);
  dvd_image_t *image;
  if (adapter) {
    image = adapter->image;
  } else {
    // UDF is tried first, so an image that both readers accept is served as UDF. ISO gets a new
    // adapter of its own once the UDF attempt has failed and been deleted.
    adapter = new UdfAdapter;
    image = adapter->Open(path);
    if (!image) {
      delete adapter;
      adapter = new IsoAdapter;
      image = adapter->Open(path);
      if (!image) {
        delete adapter;
        return nullptr;
      }
    }
  }
  // For a path found above this stores the same pointer again. A new adapter arrives with a count
  // of 0, which AddRef turns into 1 for this caller.
  registry.Set(path, adapter);
  adapter->AddRef();
  return image;
}

DVD_EXPORT void DVD_IMAGE_CALL dvd_image_Close(dvd_image_t *image) {
  ImageAdapter *adapter = AdapterOf(image);
  if (!adapter)
    return;
  adapter->Release();
  // Other opens of the same path still use this image, so nothing is torn down until the count
  // reaches 0.
  if (adapter->GetRefCount() > 0)
    return;
  // The order matters: the entry is erased while adapter->path still exists, and the adapter is
  // deleted last because Close is its own method. After this the image pointer is dead, and so is
  // the route from any directory or file handle to its adapter.
  ImageRegistry::Instance().Erase(adapter->path);
  adapter->Close(adapter->image);
  delete adapter;
}

DVD_EXPORT long long DVD_IMAGE_CALL dvd_image_GetBootImage(dvd_image_t *image, unsigned char *buffer) {
  ImageAdapter *a = AdapterOf(image);
  return a ? a->GetBootImage(image, buffer) : 0;
}

DVD_EXPORT long long DVD_IMAGE_CALL dvd_image_GetBootImageSize(dvd_image_t *image) {
  ImageAdapter *a = AdapterOf(image);
  return a ? a->GetBootImageSize(image) : 0;
}

DVD_EXPORT int DVD_IMAGE_CALL dvd_image_GetChild(const dvd_dir_t *dir, int index, char *name, int nameSize,
                                                 int *kind, int *hidden) {
  ImageAdapter *a = AdapterOf(dir);
  return a ? a->GetChild(dir, index, name, nameSize, kind, hidden) : 0;
}

// A null handle gives -1, which keeps it distinct from an empty directory's 0.
DVD_EXPORT int DVD_IMAGE_CALL dvd_image_GetDirChildCount(dvd_dir_t *dir) {
  ImageAdapter *a = AdapterOf(dir);
  return a ? a->GetDirChildCount(dir) : -1;
}

// A null handle gives a FILETIME of zero, which Windows reads as the start of 1601.
DVD_EXPORT _FILETIME DVD_IMAGE_CALL dvd_image_GetDirDate(dvd_dir_t *dir) {
  ImageAdapter *a = AdapterOf(dir);
  return ToHost(a ? a->GetDirDate(dir) : NPlatform::FileTime{0, 0});
}

DVD_EXPORT _FILETIME DVD_IMAGE_CALL dvd_image_GetFileDate(dvd_file_t *file) {
  ImageAdapter *a = AdapterOf(file);
  return ToHost(a ? a->GetFileDate(file) : NPlatform::FileTime{0, 0});
}

DVD_EXPORT int DVD_IMAGE_CALL dvd_image_GetVolumeDescriptor(dvd_image_t *image, ISOVolumeDiscriptor *descriptor) {
  ImageAdapter *a = AdapterOf(image);
  return a ? a->GetVolumeDescriptor(image, descriptor) : 0;
}

DVD_EXPORT int DVD_IMAGE_CALL dvd_image_IsDir(dvd_dir_t *dir) {
  ImageAdapter *a = AdapterOf(dir);
  return a ? a->IsDir(dir) : 0;
}

DVD_EXPORT int DVD_IMAGE_CALL dvd_image_IsoCanBoot(dvd_image_t *image) {
  ImageAdapter *a = AdapterOf(image);
  return a ? a->IsoCanBoot(image) : 0;
}

DVD_EXPORT void DVD_IMAGE_CALL dvd_image_CloseDir(dvd_dir_t *dir) {
  if (ImageAdapter *a = AdapterOf(dir))
    a->CloseDir(dir);
}

DVD_EXPORT void DVD_IMAGE_CALL dvd_image_CloseFile(dvd_file_t *file) {
  if (ImageAdapter *a = AdapterOf(file))
    a->CloseFile(file);
}

DVD_EXPORT long long DVD_IMAGE_CALL dvd_image_GetFileSize(dvd_file_t *file) {
  ImageAdapter *a = AdapterOf(file);
  return a ? a->GetFileSize(file) : 0;
}

DVD_EXPORT dvd_dir_t *DVD_IMAGE_CALL dvd_image_GetRootDir(dvd_image_t *image) {
  ImageAdapter *a = AdapterOf(image);
  return a ? a->GetRootDir(image) : nullptr;
}

// There is no result to report failure with: a null handle or label simply leaves the caller's
// buffer as it was. The range of labelSize is left to the adapter.
DVD_EXPORT void DVD_IMAGE_CALL dvd_image_GetVolume(dvd_image_t *image, char *label, int labelSize) {
  if (ImageAdapter *a = AdapterOf(image))
    if (label)
      a->GetVolume(image, label, labelSize);
}

DVD_EXPORT dvd_dir_t *DVD_IMAGE_CALL dvd_image_OpenDir(dvd_dir_t *dir, const char *name) {
  ImageAdapter *a = AdapterOf(dir);
  return a && name ? a->OpenDir(dir, name) : nullptr;
}

DVD_EXPORT dvd_file_t *DVD_IMAGE_CALL dvd_image_OpenFile(dvd_dir_t *dir, const char *name) {
  ImageAdapter *a = AdapterOf(dir);
  return a && name ? a->OpenFile(dir, name) : nullptr;
}

// Only the pointers are checked here; size goes to the adapter as given, negative values included.
DVD_EXPORT int DVD_IMAGE_CALL dvd_image_ReadFile(dvd_file_t *file, void *buffer, int size) {
  ImageAdapter *a = AdapterOf(file);
  return a && buffer ? a->ReadFile(file, buffer, size) : 0;
}

DVD_EXPORT long long DVD_IMAGE_CALL dvd_image_Seek(dvd_file_t *file, long long offset, int origin) {
  ImageAdapter *a = AdapterOf(file);
  return a ? a->Seek(file, offset, origin) : 0;
}

}  // extern "C"
