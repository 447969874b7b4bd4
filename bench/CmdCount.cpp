#include <chrono>
#include <cstdio>
#include <cstring>

#include "Commands.h"
#include "HostExports.h"

namespace {

using Clock = std::chrono::steady_clock;

double secondsSince(Clock::time_point start) {
  return std::chrono::duration<double>(Clock::now() - start).count();
}

// From /proc rather than getrusage: ru_maxrss keeps the parent's figure
// across fork and exec, which would hide a small image's own footprint.
long statusKibibytes(const char *field) {
  std::FILE *status = std::fopen("/proc/self/status", "r");
  if (!status)
    return -1;
  char line[256];
  long value = -1;
  const size_t length = std::strlen(field);
  while (value < 0 && std::fgets(line, sizeof line, status))
    if (!std::strncmp(line, field, length))
      std::sscanf(line + length, "%ld", &value);
  std::fclose(status);
  return value;
}

} // namespace

int runCount(const char *imagePath) {
  const long baseline = statusKibibytes("VmRSS:");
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
  const disc::TreeKind kind = host::TreeKindOf(image);
  long entries = root ? host::Walk(kind, root, "", [&](dvd_dir_t *, const host::Child &child, const std::string &) {
    ++(child.isDir ? dirs : files);
  }) : -1;
  double walk = secondsSince(start);
  std::printf("reader=%s entries=%ld dirs=%ld files=%ld open_s=%.6f rootdir_s=%.6f walk_s=%.6f base_kib=%ld "
              "peak_kib=%ld\n",
              kind == disc::TreeKind::Udf ? "udf" : "iso", entries, dirs, files, open, rootDir, walk, baseline, statusKibibytes("VmHWM:"));
  if (root)
    dvd_image_CloseDir(root);
  dvd_image_Close(image);
  return entries < 0 ? 1 : 0;
}
