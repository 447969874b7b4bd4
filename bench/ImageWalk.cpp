/*
 * Walks a tree depth first through walk and walkSubdirectory, which call each other; a -1 from any
 * depth ends the whole walk.
 */
#include "ImageWalk.h"

#include <cstring>

namespace bench {

bool readChild(const dvd_dir_t *dir, int index, Child &child) {
  // Names may come back without a terminator: start from zeros each time.
  char name[1024];
  std::memset(name, 0, sizeof name);
  int hidden = 0;
  // One byte is held back from the call, so a name that fills the rest still ends in a zero.
  if (!dvd_image_GetChild(dir, index, name, sizeof name - 1, &child.kind, &hidden))
    return false;
  child.name = name;
  return true;
}

std::string join(const std::string &prefix, const std::string &name) {
  return prefix.empty() ? name : prefix + '/' + name;
}

static long walkSubdirectory(dvd_dir_t *parent, const Child &child, const std::string &path,
                             const Visitor &visit) {
  dvd_dir_t *sub = dvd_image_OpenDir(parent, child.name.c_str());
  if (!sub)
    return -1;
  long below = walk(sub, path, visit);
  dvd_image_CloseDir(sub);
  return below;
}

long walk(dvd_dir_t *dir, const std::string &prefix, const Visitor &visit) {
  long entries = 0;
  int count = dvd_image_GetDirChildCount(dir);
  Child child;
  for (int i = 0; i < count; ++i) {
    if (!readChild(dir, i, child))
      return -1;
    // The visitor runs before the child opens, so it has already seen the directory whose opening
    // then fails.
    visit(dir, child, prefix);
    ++entries;
    if (child.kind != kKindDirectory)
      continue;
    long below = walkSubdirectory(dir, child, join(prefix, child.name), visit);
    if (below < 0)
      return -1;
    // A directory counts itself plus all below it: one holding two files adds 3.
    entries += below;
  }
  return entries;
}

} // namespace bench
