// Process-wide map from an image path (UTF-8 bytes, compared exactly) to the
// adapter that holds it open. Not synchronised: the host calls in one at a
// time.
#pragma once

#include <map>

#include "../common/MyString.h"

class IsoAdapter;

class ImageRegistry {
  std::map<AString, IsoAdapter *> _map;

 public:
  IsoAdapter *Find(const AString &path) const;
  void Set(const AString &path, IsoAdapter *adapter) { _map[path] = adapter; }
  // Erases the first entry whose key equals the adapter's path.
  void Erase(const IsoAdapter *adapter);
  size_t Size() const { return _map.size(); }

  static ImageRegistry &Instance();
};
