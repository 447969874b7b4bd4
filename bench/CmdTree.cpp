/*
 * Prints every path of the image, one a line, in the order of the walk.
 */
#include <cstdio>

#include "Commands.h"
#include "HostExports.h"

int runTree(const char *imagePath) {
  dvd_image_t *image = openImageOrSay(imagePath);
  if (!image)
    return 1;
  static char buffer[1 << 20];
  // A 1 MiB buffer gathers the many short writes; it is static because stdout still uses it after
  // this function returns.
  std::setvbuf(stdout, buffer, _IOFBF, sizeof buffer);
  long entries = -1;
  if (dvd_dir_t *root = dvd_image_GetRootDir(image)) {
    entries = host::Walk(host::TreeKindOf(image), root, "", [](dvd_dir_t *, const host::Child &child, const std::string &parentPath) {
      if (!parentPath.empty()) {
        std::fwrite(parentPath.data(), 1, parentPath.size(), stdout);
        std::fputc('/', stdout);
      }
      std::fwrite(child.name.data(), 1, child.name.size(), stdout);
      std::fputc('\n', stdout);
    });
    dvd_image_CloseDir(root);
  }
  dvd_image_Close(image);
  // Flushed here so that the paths leave the buffer before a failure message goes to stderr.
  std::fflush(stdout);
  if (entries < 0)
    std::fprintf(stderr, "dvd_image_walk: %s: the walk failed\n", imagePath);
  return entries < 0 ? 1 : 0;
}
