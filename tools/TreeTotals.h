// Counts of what lies below a directory, for info and for the progress line.
#pragma once

#include "TreeWalk.h"

class TreeTotals : public WalkVisitor {
 public:
  // base prefixes the paths in messages ("/" for the root).
  explicit TreeTotals(const std::string &base) : base_(base) {}

  bool Enter(WalkEntry &entry) override;
  void Unlisted(const std::string &dirPath, int index) override;

  unsigned long long directories = 0;
  unsigned long long files = 0;
  unsigned long long totalSize = 0;
  bool failed = false;  // some entry would not open or list; said on stderr

 private:
  std::string base_;
};
