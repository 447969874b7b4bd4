#include "ImageRegistry.h"

// First of the library's static initialisers: the registry exists before
// any export can run.
static ImageRegistry g_registry;

ImageRegistry &ImageRegistry::Instance() { return g_registry; }

ImageAdapter *ImageRegistry::Find(const AString &path) const {
  const auto it = _map.find(path);
  return it == _map.end() ? nullptr : it->second;
}
