/* A host of the DLL, built twice: with an application manifest declaring
 * the UTF-8 code page, where names outside the old ANSI code page arrive
 * as UTF-8 and open again by that name, and without it, where they arrive
 * as the conversion of the exports leaves them ("_" in UDF names, the code
 * page's default character in Joliet names). */
#include <stdio.h>
#include <string.h>
#include <windows.h>

#include "dvd_image.h"

static int failures = 0;

static void check(int ok, const char *what, const char *detail) {
  if (!ok) {
    fprintf(stderr, "FAIL: %s: %s\n", what, detail);
    failures++;
  }
}

/* UTF-8 -> the process's ANSI code page, as the exports convert: UDF names
 * with "_" for what does not map, Joliet names with the default character. */
static void ansi_of(const char *utf8, int udf, char *out, int size) {
  wchar_t wide[256];
  MultiByteToWideChar(CP_UTF8, 0, utf8, -1, wide, 256);
  WideCharToMultiByte(CP_ACP, 0, wide, -1, out, size, udf ? "_" : NULL, NULL);
}

static int has_child(dvd_dir_t *dir, const char *name) {
  int count = dvd_image_GetDirChildCount(dir);
  for (int i = 0; i < count; i++) {
    char got[1024] = {0};
    int kind = 0, hidden = 0;
    if (dvd_image_GetChild(dir, i, got, sizeof got - 1, &kind, &hidden) && strcmp(got, name) == 0)
      return 1;
  }
  return 0;
}

static void read_text(dvd_dir_t *dir, const char *name, const char *want, const char *what) {
  dvd_file_t *file = dvd_image_OpenFile(dir, name);
  char data[64] = {0};
  check(file != NULL, what, "OpenFile by the UTF-8 name failed");
  if (!file)
    return;
  dvd_image_ReadFile(file, data, sizeof data - 1);
  check(strcmp(data, want) == 0, what, data);
  dvd_image_CloseFile(file);
}

int main(int argc, char **argv) {
  if (argc != 3) {
    fprintf(stderr, "usage: codepage_host utf8|ansi IMAGE-FOLDER\n");
    return 2;
  }
  const int utf8 = strcmp(argv[1], "utf8") == 0;
  char text[32];
  snprintf(text, sizeof text, "%u", GetACP());
  check((GetACP() == CP_UTF8) == utf8, "the process's code page", text);
  const char *images[] = {"tool-scripts-udf.iso", "tool-scripts-joliet.iso"};
  const char *names[] = {"FéжΘvrier.txt", "Фотографии", "日本語のフォルダ", "Ελληνικά"};
  for (int k = 0; k < 2; k++) {
    char path[1024];
    snprintf(path, sizeof path, "%s/%s", argv[2], images[k]);
    dvd_image_t *image = dvd_image_OpenA(path);
    check(image != NULL, "OpenA", path);
    if (!image)
      continue;
    dvd_dir_t *root = dvd_image_GetRootDir(image);
    for (int n = 0; n < 4; n++) {
      char want[256];
      if (utf8)
        snprintf(want, sizeof want, "%s", names[n]);
      else
        ansi_of(names[n], k == 0, want, sizeof want);
      check(has_child(root, want), images[k], want);
    }
    if (utf8) {
      read_text(root, "FéжΘvrier.txt", "Février\n", images[k]);
      dvd_dir_t *sub = dvd_image_OpenDir(root, "日本語のフォルダ");
      check(sub != NULL, images[k], "OpenDir by a CJK name failed");
      if (sub) {
        read_text(sub, "日本語.txt", "nihongo\n", images[k]);
        dvd_image_CloseDir(sub);
      }
    }
    dvd_image_CloseDir(root);
    dvd_image_Close(image);
  }
  if (!failures)
    printf("all checks passed (%s)\n", argv[1]);
  return failures ? 1 : 0;
}
