#pragma once
#include <functional>
#include <string>

#include "dvd_image.h"

namespace bench {

constexpr int kKindDirectory = 1;

struct Child {
  std::string name;
  int kind = 0;
};

// Describes child INDEX of DIR through GetChild; false when it fails.
bool readChild(const dvd_dir_t *dir, int index, Child &child);

// PREFIX/NAME, or NAME at the top.
std::string join(const std::string &prefix, const std::string &name);

// Called for each entry, with its parent's path, before the walk descends
// into it. Paths are joined only for directories, so a visitor that needs
// none costs nothing.
using Visitor = std::function<void(dvd_dir_t *parent, const Child &child, const std::string &parentPath)>;

// Visits every entry below DIR depth first, paths joined with '/' after
// PREFIX. Returns the number of entries, or -1 when a directory listed by
// its parent does not open.
long walk(dvd_dir_t *dir, const std::string &prefix, const Visitor &visit);

} // namespace bench
