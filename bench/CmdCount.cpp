/*
 * Times opening, fetching the root and a full walk as three separate spans, then prints them with
 * entry counts and resident memory on one line.
 */
#include <chrono>
#include <cstdio>
#include <cstring>

#include "Commands.h"
#include "ProcessFigures.h"
#include "HostExports.h"

using bench::Clock;
using bench::SecondsSince;
using bench::StatusKibibytes;

int runCount(const char *imagePath) {
  // Taken before the image opens, so the peak can be set against what the process already held.
  const long baseline = StatusKibibytes("VmRSS:");
  Clock::time_point start = Clock::now();
  dvd_image_t *image = openImageOrSay(imagePath);
  if (!image)
    return 1;
  double open = SecondsSince(start);
  start = Clock::now();
  dvd_dir_t *root = dvd_image_GetRootDir(image);
  double rootDir = SecondsSince(start);
  long dirs = 0, files = 0;
  start = Clock::now();
  const disc::TreeKind kind = host::TreeKindOf(image);
  // A missing root gives -1, which still prints the line but makes the exit status 1.
  long entries = root ? host::Walk(kind, root, "", [&](dvd_dir_t *, const host::Child &child, const std::string &) {
    ++(child.isDir ? dirs : files);
  }) : -1;
  double walk = SecondsSince(start);
  std::printf("reader=%s entries=%ld dirs=%ld files=%ld open_s=%.6f rootdir_s=%.6f walk_s=%.6f base_kib=%ld "
              "peak_kib=%ld\n",
              kind == disc::TreeKind::Udf ? "udf" : "iso", entries, dirs, files, open, rootDir, walk, baseline, StatusKibibytes("VmHWM:"));
  if (root)
    dvd_image_CloseDir(root);
  dvd_image_Close(image);
  return entries < 0 ? 1 : 0;
}
