// The handle records that cross the library boundary. Directory and file
// records begin with their image pointer, which leads to the adapter; the
// adapter owns its reader, so no reader type appears here.
#pragma once

#include <functional>
#include <map>

#include "../common/Strings.h"
#include "../common/ResultCodes.h"

class CInFileStream;
class ImageAdapter;

struct dvd_image_t {
  CInFileStream *stream;
  ImageAdapter *adapter;
};

struct dvd_dir_t {
  dvd_image_t *image = nullptr;
  // The ISO adapter's directory node, which only that adapter reads.
  const void *isoDir = nullptr;
  // Transparent, so that a lookup needs no string of its own.
  std::map<AString, Int32, std::less<>> nameCache;
  Int32 udfFileIndex = 0;
};

struct dvd_file_t {
  dvd_image_t *image = nullptr;
  // The ISO adapter's file node, which only that adapter reads.
  const void *isoEntry = nullptr;
  Int64 position = 0;
  Int32 udfFileIndex = 0;
};
