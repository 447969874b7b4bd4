/*
 * Resolves a path one directory at a time from the root, closing each parent once the open of its
 * child has been tried, so at most two directory handles are held.
 */
#include "ImagePath.h"

#include <vector>

namespace bench {

static std::vector<std::string> splitPath(const std::string &path) {
  std::vector<std::string> parts;
  std::string part;
  for (char c : path) {
    // Empty parts are dropped: "/a//b/" gives a and b, while "/" gives none and so opens nothing.
    if (c != '/') {
      part += c;
    } else if (!part.empty()) {
      parts.push_back(part);
      part.clear();
    }
  }
  if (!part.empty())
    parts.push_back(part);
  return parts;
}

dvd_file_t *openFileByPath(dvd_image_t *image, const std::string &path) {
  std::vector<std::string> parts = splitPath(path);
  if (parts.empty())
    return nullptr;
  dvd_dir_t *dir = dvd_image_GetRootDir(image);
  for (size_t i = 0; dir && i + 1 < parts.size(); ++i) {
    dvd_dir_t *sub = dvd_image_OpenDir(dir, parts[i].c_str());
    dvd_image_CloseDir(dir);
    dir = sub;
  }
  if (!dir)
    return nullptr;
  dvd_file_t *file = dvd_image_OpenFile(dir, parts.back().c_str());
  dvd_image_CloseDir(dir);
  return file;
}

} // namespace bench
