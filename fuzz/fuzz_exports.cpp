// The twenty exports driven like a host drives them, on an image held in
// an in-memory file opened by its /proc path. A contradiction between the
// answers (a count that GetChild does not honour, a read past the size)
// is a finding like a crash.
#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "support/ExportWalk.h"

namespace {

int ImageFile() {
  static const int fd = memfd_create("image", 0);
  return fd;
}

bool Store(const uint8_t *data, size_t size) {
  const int fd = ImageFile();
  if (fd < 0 || ftruncate(fd, 0) != 0)
    return false;
  size_t done = 0;
  while (done < size) {
    const ssize_t n = pwrite(fd, data + done, size - done, (off_t)done);
    if (n <= 0)
      return false;
    done += (size_t)n;
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  if (!Store(data, size))
    abort();
  const std::string path = "/proc/self/fd/" + std::to_string(ImageFile());
  const WalkResult r = WalkImage(path.c_str());
  if (!r.faults.empty()) {
    for (const std::string &f : r.faults)
      fprintf(stderr, "inconsistent answer: %s\n", f.c_str());
    abort();
  }
  return 0;
}
