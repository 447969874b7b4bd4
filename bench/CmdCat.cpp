/*
 * Streams one file of an image to standard output; the exit status is 0 only when the file opened
 * and every write succeeded.
 */
#include <unistd.h>

#include <cstdio>

#include "Commands.h"
#include "FileCopy.h"
#include "ImagePath.h"

int runCat(const char *imagePath, const char *path) {
  dvd_image_t *image = openImageOrSay(imagePath);
  if (!image)
    return 1;
  int status = 1;
  if (dvd_file_t *file = bench::openFileByPath(image, path)) {
    status = bench::copyToDescriptor(file, STDOUT_FILENO) < 0 ? 1 : 0;
    dvd_image_CloseFile(file);
  } else {
    std::fprintf(stderr, "dvd_image_walk: %s: no file %s\n", imagePath, path);
  }
  dvd_image_Close(image);
  return status;
}
