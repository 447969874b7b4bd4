/*
 * Gives the adapters a shared way to blank a volume descriptor record.
 */
#include "ImageAdapter.h"

#include <cstring>

#include "../../include/dvd_image.h"

Int32 ImageAdapter::ClearVolumeDescriptor(ISOVolumeDiscriptor *record) {
  if (!record)
    return 0;
  std::memset(record, 0, sizeof(*record));
  return 1;
}
