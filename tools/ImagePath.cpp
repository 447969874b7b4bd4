/*
 * Splits a user's path into names, then opens one directory after another from the image's root,
 * looking each name up in the listing of the one before.
 */
#include "ImagePath.h"

std::vector<std::string> SplitImagePath(const std::string &path) {
  std::vector<std::string> names;
  size_t start = 0;
  while (start <= path.size()) {
    size_t end = path.find('/', start);
    if (end == std::string::npos)
      end = path.size();
    std::string name = path.substr(start, end - start);
    // ".." is kept as a plain name, so it is looked up like any other.
    if (!name.empty() && name != ".")
      names.push_back(name);
    start = end + 1;
  }
  return names;
}

bool FindChild(const Image &image, const Dir &dir, const std::string &name, ChildInfo &out) {
  bool found = false;
  const bool iso = image.Kind() != FileSystemKind::Udf;
  const int count = dir.ChildCount();
  for (int i = 0; i < count; i++) {
    ChildInfo c;
    if (!dir.Child(i, c))
      continue;
    if (c.name == name || image.LookupName(c.name) == name || (iso && !c.isDir && c.name + ";1" == name)) {
      out = c;
      found = true;
    }
  }
  return found;
}

ResolveStatus ResolveImagePath(const Image &image, const std::vector<std::string> &names, Target &out) {
  out.isRoot = true;
  out.shown = "/";
  out.dir = image.Root();
  if (!out.dir)
    return ResolveStatus::CannotOpen;
  for (size_t i = 0; i < names.size(); i++) {
    ChildInfo child;
    // The root's "/" is already there, so only later names bring their own: "/", "/A", "/A/B".
    out.shown += (i ? "/" : "") + names[i];
    if (!FindChild(image, out.dir, names[i], child))
      return ResolveStatus::NotFound;
    const bool last = i + 1 == names.size();
    if (!child.isDir) {
      if (!last)
        return ResolveStatus::NotADirectory;
      out.isRoot = false;
      out.info = child;
      return ResolveStatus::Ok;
    }
    Dir next = out.dir.OpenDir(image.LookupName(child.name));
    if (!next)
      return ResolveStatus::CannotOpen;
    // The child is opened before this assignment closes its parent's handle. The Image must stay
    // open as long as out.dir does.
    out.dir = std::move(next);
    out.isRoot = false;
    out.info = child;
  }
  return ResolveStatus::Ok;
}
