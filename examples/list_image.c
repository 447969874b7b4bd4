/* list_image: prints a disc image's label and every directory and file in
 * it, with file sizes, using nothing but the dvd_image exports.
 *
 *   list_image IMAGE
 */
#include <stdio.h>
#include <string.h>

#include "dvd_image.h"

/* Deep enough for any real disc; keeps a damaged one from running away. */
#define MAX_DEPTH 64

static void list_dir(dvd_dir_t *dir, int depth) {
  int count = dvd_image_GetDirChildCount(dir);
  int i;
  for (i = 0; i < count; i++) {
    char name[1024];
    int kind, hidden;
    memset(name, 0, sizeof name); /* some calls write no terminator */
    if (!dvd_image_GetChild(dir, i, name, (int)sizeof name - 1, &kind, &hidden))
      continue;
    if (kind == 1) {
      dvd_dir_t *sub = dvd_image_OpenDir(dir, name);
      printf("%*s%s/\n", 2 * depth, "", name);
      if (sub && depth < MAX_DEPTH)
        list_dir(sub, depth + 1);
      dvd_image_CloseDir(sub);
    } else {
      dvd_file_t *file = dvd_image_OpenFile(dir, name);
      printf("%*s%s (%lld bytes)\n", 2 * depth, "", name, file ? dvd_image_GetFileSize(file) : -1LL);
      dvd_image_CloseFile(file);
    }
  }
}

int main(int argc, char **argv) {
  dvd_image_t *image;
  dvd_dir_t *root;
  char label[256];

  if (argc != 2) {
    fprintf(stderr, "usage: %s IMAGE\n", argv[0]);
    return 2;
  }
  image = dvd_image_OpenA(argv[1]); /* the path is UTF-8 */
  if (!image) {
    fprintf(stderr, "%s: not a UDF or ISO 9660 image\n", argv[1]);
    return 1;
  }
  memset(label, 0, sizeof label);
  dvd_image_GetVolume(image, label, (int)sizeof label - 1);
  printf("label: %s\n", label);

  root = dvd_image_GetRootDir(image);
  if (root)
    list_dir(root, 1);
  dvd_image_CloseDir(root); /* every handle before the image */
  dvd_image_Close(image);
  return root ? 0 : 1;
}
