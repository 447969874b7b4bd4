/*
 * Tells the readers apart by filling a record with 0xA5 and checking whether the library changed
 * it.
 */
#include "ImageKind.h"

#include <cstring>

namespace bench {

const char *readerKind(dvd_image_t *image) {
  ISOVolumeDiscriptor before, after;
  std::memset(&before, 0xA5, sizeof before);
  after = before;
  dvd_image_GetVolumeDescriptor(image, &after);
  return std::memcmp(&before, &after, sizeof before) == 0 ? "udf" : "iso";
}

} // namespace bench
