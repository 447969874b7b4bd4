// The open and close sequence both adapters share; only the reader differs.
#pragma once

#include <memory>

#include "../stream/InFileStream.h"
#include "Handles.h"
#include "ImageAdapter.h"

// Opens the image file read-only from its UTF-8 path and gives a stream
// holding one reference, or null.
CInFileStream *OpenImageStream(const char *path);

// Destroys what an adapter's Open built beside its reader, which the
// adapter destroys first: the stream (whatever its count, closing the file)
// and the record.
void DestroyImageRecord(dvd_image_t *image);

// Open for both adapters: the file on its own stream, then a reader of the
// given kind, kept in the adapter's slot, and a new record. On failure the
// reader is destroyed and the stream released, closing the file.
template <class TReader, class TOpenReader>
dvd_image_t *OpenImageRecord(ImageAdapter &adapter, const char *path, std::unique_ptr<TReader> &slot,
                             TOpenReader openReader) {
  CInFileStream *stream = OpenImageStream(path);
  if (!stream)
    return nullptr;
  dvd_image_t *record = nullptr;
  std::unique_ptr<TReader> reader(new TReader);
  if (openReader(*reader, stream) == S_OK) {
    record = new dvd_image_t{stream, &adapter};
    slot = std::move(reader);
    adapter.image = record;
    adapter.path = path;
  } else {
    reader.reset();  // it may hold the stream, so it goes first
    stream->Release();
  }
  return record;
}
