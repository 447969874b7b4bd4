// The handle records that cross the library boundary. Directory and file
// records begin with their image pointer, which leads to the adapter.
#pragma once

#include <functional>
#include <map>

#include "../common/MyString.h"
#include "../common/MyTypes.h"

class CInFileStream;
class ImageAdapter;
namespace NArchive {
namespace NIso {
class CVolumeReader;
struct CDir;
}  // namespace NIso
namespace NUdf {
class CVolumeReader;
}
}  // namespace NArchive

struct dvd_image_t {
  CInFileStream *stream;
  NArchive::NIso::CVolumeReader *isoReader;
  NArchive::NUdf::CVolumeReader *udfReader;
  ImageAdapter *adapter;
};

struct dvd_dir_t {
  dvd_image_t *image = nullptr;
  NArchive::NIso::CDir *isoDir = nullptr;
  // Transparent, so that a lookup needs no string of its own.
  std::map<AString, Int32, std::less<>> nameCache;
  Int32 udfFileIndex = 0;
};

struct dvd_file_t {
  dvd_image_t *image = nullptr;
  NArchive::NIso::CDir *isoEntry = nullptr;
  Int64 position = 0;
  Int32 udfFileIndex = 0;
};
