/*
 * Opens an image's file stream, deleting it if the path conversion or the open fails, and later
 * destroys that stream together with its image record.
 */
#include "ImageOpen.h"

#include "../stream/InFileStream.h"
#include "../support/TextConvert.h"

CInFileStream *OpenImageStream(const char *path) {
  if (!path)
    return nullptr;
  CInFileStream *stream = new CInFileStream;
  char16_t widePath[kImagePathUnits];
  if (!ImagePathToWide(path, widePath) || !stream->Open(widePath)) {
    delete stream;
    return nullptr;
  }
  stream->AddRef();
  return stream;
}

void DestroyImageRecord(dvd_image_t *image) {
  delete image->stream;
  delete image;
}
