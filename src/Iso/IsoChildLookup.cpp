/*
 * Resolves a child's name to its index through the directory handle's cache, falling back on a
 * scan that builds each name as an AString and caches it.
 */
#include "IsoChildLookup.h"

#include "IsoReader.h"

namespace NArchive {
namespace NIso {

AString EntryName(const CVolumeReader &reader, const CDirRecord &entry) {
  return reader.IsJoliet() ? entry.GetJolietName() : entry.GetRawName();
}

Int32 LookupChild(dvd_dir_t &dir, bool wantDir, const AString *keys, unsigned numKeys) {
  const CObjectVector<CDir> &children = dir.isoDir->Children;
  for (unsigned k = 0; k < numKeys; k++) {
    const auto hit = dir.nameCache.find(keys[k]);
    // The kind is checked again because files and directories share the cache's names.
    if (hit != dir.nameCache.end() && children[(unsigned)hit->second].IsDir() == wantDir)
      return hit->second;
  }
  const CVolumeReader &reader = *dir.image->isoReader;
  Int32 found = -1;
  for (unsigned i = 0; i < children.Size(); i++) {
    const CDir &child = children[i];
    if (child.IsDir() != wantDir)
      continue;
    AString name = EntryName(reader, child);
    for (unsigned k = 0; k < numKeys; k++)
      if (name == keys[k])
        found = (Int32)i;
    // The name is moved away, so this must follow the key comparisons. Duplicates leave the last
    // index.
    dir.nameCache[std::move(name)] = (Int32)i;
  }
  return found;
}

}  // namespace NIso
}  // namespace NArchive
