/* A host written in C: the header compiles as C and every export links,
 * the decorated Windows ones included. Files that are no disc image give
 * null. */
#include <stdio.h>
#include <string.h>

#include "dvd_image.h"

static int failures = 0;
#define CHECK(cond)                                              \
  do {                                                           \
    if (!(cond)) {                                               \
      fprintf(stderr, "%s:%d: %s\n", __FILE__, __LINE__, #cond); \
      failures++;                                                \
    }                                                            \
  } while (0)

int main(void) {
  char path[1024];
  FILE *f;
  int i;
  ISOVolumeDiscriptor d;

  snprintf(path, sizeof path, "%s/CMakeLists.txt", DVD_SOURCE_DIR);
  CHECK(dvd_image_OpenA(path) == NULL);
  CHECK(dvd_image_OpenA(DVD_SOURCE_DIR) == NULL);
  snprintf(path, sizeof path, "%s/no-such-image.iso", DVD_SOURCE_DIR);
  CHECK(dvd_image_OpenA(path) == NULL);

  snprintf(path, sizeof path, "%s/random-c-host.bin", DVD_TEST_IMAGE_DIR);
  f = fopen(path, "wb");
  CHECK(f != NULL);
  if (f) {
    for (i = 0; i < 300000; i++)
      fputc((int)((i * 2654435761u) >> 11) & 0xFF, f);
    fclose(f);
    CHECK(dvd_image_OpenA(path) == NULL);
    remove(path);
  }

  /* The decorated exports answer null handles with their failure values. */
  CHECK(dvd_image_IsDir(NULL) == 0);
  CHECK(dvd_image_IsoCanBoot(NULL) == 0);
  CHECK(dvd_image_GetBootImageSize(NULL) == 0);
  CHECK(dvd_image_GetBootImage(NULL, NULL) == 0);
  CHECK(dvd_image_GetDirChildCount(NULL) == -1);
  CHECK(dvd_image_GetChild(NULL, 0, path, 4, &i, &i) == 0);
  CHECK(dvd_image_GetDirDate(NULL).dwLowDateTime == 0);
  CHECK(dvd_image_GetFileDate(NULL).dwHighDateTime == 0);
  memset(&d, 0x5A, sizeof d);
  CHECK(dvd_image_GetVolumeDescriptor(NULL, &d) == 0);
  CHECK(sizeof(ISOVolumeDiscriptor) == 1348);

  if (failures == 0)
    printf("C host: all checks passed\n");
  return failures != 0;
}
