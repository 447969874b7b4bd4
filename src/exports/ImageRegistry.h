// Process-wide map from an image path (UTF-8 bytes, compared exactly) to the
// adapter that holds it open. Not synchronised: the host calls in one at a
// time.
#pragma once

#include <map>

#include "../common/Strings.h"

class ImageAdapter;

class ImageRegistry {
  std::map<AString, ImageAdapter *> _map;

 public:
  ImageAdapter *Find(const AString &path) const;
  void Set(const AString &path, ImageAdapter *adapter) { _map[path] = adapter; }
  // Nothing when the path has no entry.
  void Erase(const AString &path) { _map.erase(path); }
  size_t Size() const { return _map.size(); }

  static ImageRegistry &Instance();
};
