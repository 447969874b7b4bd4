// The open and close sequence both adapters share; only the reader differs.
#pragma once

#include "../stream/InFileStream.h"
#include "Handles.h"
#include "ImageAdapter.h"

// Opens the image file read-only from its UTF-8 path and gives a stream
// holding one reference, or null.
CInFileStream *OpenImageStream(const char *path);

// Destroys what an adapter's Open built: the readers, the stream (whatever
// its count, closing the file) and the record.
void DestroyImageRecord(dvd_image_t *image);

// Open for both adapters: the file on its own stream, then a reader of the
// given kind stored in the given slot of a new record. On failure the reader
// is destroyed and the stream released, closing the file.
template <class TReader, class TOpenReader>
dvd_image_t *OpenImageRecord(ImageAdapter &adapter, const char *path, TReader *dvd_image_t::*slot,
                             TOpenReader openReader) {
  CInFileStream *stream = OpenImageStream(path);
  if (!stream)
    return nullptr;
  dvd_image_t *record = nullptr;
  TReader *reader = new TReader;
  if (openReader(*reader, stream) == S_OK) {
    record = new dvd_image_t{stream, nullptr, nullptr, &adapter};
    record->*slot = reader;
    adapter.image = record;
    adapter.path = path;
  } else {
    delete reader;
  }
  if (!record)
    stream->Release();
  return record;
}
