#include "ImageRegistry.h"

#include "../Iso/IsoAdapter.h"

// First of the library's static initialisers: the registry exists before
// any export can run.
static ImageRegistry g_registry;

ImageRegistry &ImageRegistry::Instance() { return g_registry; }

IsoAdapter *ImageRegistry::Find(const AString &path) const {
  const auto it = _map.find(path);
  return it == _map.end() ? nullptr : it->second;
}

void ImageRegistry::Erase(const IsoAdapter *adapter) {
  for (auto it = _map.begin(); it != _map.end(); ++it)
    if (it->first == adapter->path) {
      _map.erase(it);
      return;
    }
}
