/*
 * Moves a file to a descriptor through one static buffer that every call shares, so two copies
 * must not run at once.
 */
#include "FileCopy.h"

#include <unistd.h>

#include <cerrno>
#include <vector>

namespace bench {

static bool writeAll(int fd, const char *data, long size) {
  while (size > 0) {
    ssize_t written = ::write(fd, data, static_cast<size_t>(size));
    if (written < 0 && errno == EINTR)
      continue;
    if (written <= 0)
      return false;
    // write may take only part of the data; the loop goes on with the rest.
    data += written;
    size -= written;
  }
  return true;
}

long long copyToDescriptor(dvd_file_t *file, int fd) {
  static std::vector<char> buffer(kReadRequest);
  long long total = 0;
  for (;;) {
    int got = dvd_image_ReadFile(file, buffer.data(), kReadRequest);
    if (got <= 0)
      return total;
    if (!writeAll(fd, buffer.data(), got))
      return -1;
    total += got;
  }
}

} // namespace bench
