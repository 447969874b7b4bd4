// Paths inside an image as the user writes them: names joined by "/".
#pragma once

#include <string>
#include <vector>

#include "ImageHandles.h"

// The names of a path; empty names and "." are dropped, so "/", "" and "."
// all stand for the root.
std::vector<std::string> SplitImagePath(const std::string &path);

enum class ResolveStatus { Ok, NotFound, NotADirectory, CannotOpen };

// What a path names: for a directory, its open handle; for a file, the open
// handle of the directory holding it and the file's listing.
struct Target {
  bool isRoot = true;
  ChildInfo info;      // the last name as listed (empty for the root)
  Dir dir;             // the directory itself, or the file's parent
  std::string shown;   // the path as the messages show it, "/A/B"
};

// Walks names (ANSI code page) down from the root. On failure, shown holds
// the path up to the name that failed.
ResolveStatus ResolveImagePath(const Image &image, const std::vector<std::string> &names, Target &out);

// Finds the child a name given by the user stands for: its listed name, its
// lookup name, or, for an ISO file, the listed name with ";1". The last match
// wins, as in the library's lookups.
bool FindChild(const Image &image, const Dir &dir, const std::string &name, ChildInfo &out);
