#include <sys/resource.h>

#include <chrono>
#include <cstdio>

#include "Commands.h"
#include "ImageWalk.h"

namespace {

using Clock = std::chrono::steady_clock;

double secondsSince(Clock::time_point start) {
  return std::chrono::duration<double>(Clock::now() - start).count();
}

long peakKibibytes() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss;
}

} // namespace

int runCount(const char *imagePath) {
  Clock::time_point start = Clock::now();
  dvd_image_t *image = openImageOrSay(imagePath);
  if (!image)
    return 1;
  double open = secondsSince(start);
  start = Clock::now();
  dvd_dir_t *root = dvd_image_GetRootDir(image);
  double rootDir = secondsSince(start);
  long dirs = 0, files = 0;
  start = Clock::now();
  long entries = root ? bench::walk(root, "", [&](dvd_dir_t *, const bench::Child &child, const std::string &) {
    ++(child.kind == bench::kKindDirectory ? dirs : files);
  }) : -1;
  double walk = secondsSince(start);
  std::printf("entries=%ld dirs=%ld files=%ld open_s=%.6f rootdir_s=%.6f walk_s=%.6f peak_kib=%ld\n", entries,
              dirs, files, open, rootDir, walk, peakKibibytes());
  if (root)
    dvd_image_CloseDir(root);
  dvd_image_Close(image);
  return entries < 0 ? 1 : 0;
}
