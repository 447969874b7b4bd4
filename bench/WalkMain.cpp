// dvd_image_walk: the library calls behind a listing, without the tool
// around them, for the benchmark scripts (dvd-image extracts and reads).
#include <cstdio>
#include <cstring>

#include "Commands.h"

static int usage() {
  std::fputs("usage: dvd_image_walk tree IMAGE       every path, one a line\n"
             "       dvd_image_walk count IMAGE      entries, open and walk times, peak memory\n",
             stderr);
  return 2;
}

dvd_image_t *openImageOrSay(const char *image) {
  dvd_image_t *opened = dvd_image_OpenA(image);
  if (!opened)
    std::fprintf(stderr, "dvd_image_walk: %s: not an image the library opens\n", image);
  return opened;
}

int main(int argc, char **argv) {
  if (argc == 3 && !std::strcmp(argv[1], "tree"))
    return runTree(argv[2]);
  if (argc == 3 && !std::strcmp(argv[1], "count"))
    return runCount(argv[2]);
  return usage();
}
