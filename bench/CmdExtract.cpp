/*
 * Copies an image's whole tree into a local directory. The walk hands over each directory before
 * its contents, so mkdir runs before any file or subdirectory inside it is created. A failed entry
 * is counted and the walk goes on.
 */
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <string>

#include "Commands.h"
#include "FileCopy.h"
#include "ImageWalk.h"

namespace {

bool extractFile(dvd_dir_t *parent, const std::string &name, const std::string &local) {
  dvd_file_t *file = dvd_image_OpenFile(parent, name.c_str());
  if (!file)
    return false;
  int fd = ::open(local.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  bool copied = fd >= 0 && bench::copyToDescriptor(file, fd) >= 0;
  // close can report a write error that write did not, so its result decides too.
  if (fd >= 0 && ::close(fd) != 0)
    copied = false;
  dvd_image_CloseFile(file);
  return copied;
}

bool makeDirectory(const std::string &local) {
  // An existing path passes, which lets a target directory be reused.
  return ::mkdir(local.c_str(), 0755) == 0 || errno == EEXIST;
}

} // namespace

int runExtract(const char *imagePath, const char *target) {
  if (!makeDirectory(target))
    return 1;
  dvd_image_t *image = openImageOrSay(imagePath);
  if (!image)
    return 1;
  long failures = 0;
  long entries = -1;
  if (dvd_dir_t *root = dvd_image_GetRootDir(image)) {
    const std::string base = std::string(target) + '/';
    entries = bench::walk(root, "", [&](dvd_dir_t *parent, const bench::Child &child, const std::string &parentPath) {
      const std::string path = bench::join(parentPath, child.name);
      bool done = child.kind == bench::kKindDirectory ? makeDirectory(base + path)
                                                     : extractFile(parent, child.name, base + path);
      // Prints the first ten failures only; since && stops at a success, the counter rises just
      // for failed entries.
      if (!done && failures++ < 10)
        std::fprintf(stderr, "dvd_image_walk: cannot extract %s\n", path.c_str());
    });
    dvd_image_CloseDir(root);
  }
  dvd_image_Close(image);
  return entries < 0 || failures ? 1 : 0;
}
