// Depth-first walk of a directory in disc order, without recursion, so that
// a deep tree costs heap and not stack.
#pragma once

#include <string>

#include "ImageHandles.h"

struct WalkEntry {
  const ChildInfo *info;
  std::string path;  // relative to the walk's start, names joined by "/"
  size_t depth;      // 0 for the start's children
  // The open entry; both are empty when the library would not open it,
  // and file is null when the visitor wants no files.
  Dir *dir;
  File *file;
};

class WalkVisitor {
 public:
  virtual ~WalkVisitor() = default;
  // Called for every child. Returning true for an opened directory walks
  // into it.
  virtual bool Enter(WalkEntry &entry) = 0;
  // Called after the last child of a directory Enter walked into.
  virtual void Leave(const WalkEntry &) {}
  // Whether files are opened before Enter; a names-only walk skips that.
  virtual bool WantsFiles() const { return true; }
  // A child the library counts but will not describe.
  virtual void Unlisted(const std::string &dirPath, int index) = 0;
};

// start stays open and may be walked again.
void WalkTree(const Image &image, const Dir &start, WalkVisitor &visitor);
