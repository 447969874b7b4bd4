/*
 * Resolves a name to a child index, first from the directory handle's cache and, on a miss, by a
 * scan that also fills the cache for later calls. Both kinds of entry share that cache, so a hit
 * counts only if its kind matches.
 */
#include "IsoAdapterLookup.h"

#include "../../Iso/IsoReader.h"
#include "IsoAdapter.h"

namespace NArchive {
namespace NIso {

size_t EntryName(const CVolumeReader &reader, const CDirRecord &entry, char *out) {
  return reader.IsJoliet() ? entry.GetJolietName(out) : entry.GetRawName(out);
}

Int32 LookupChild(dvd_dir_t &dir, bool wantDir, const std::string_view *keys, unsigned numKeys) {
  const CObjectVector<CDir> &children = DirOf(&dir)->Children;
  for (unsigned k = 0; k < numKeys; k++) {
    const auto hit = dir.nameCache.find(keys[k]);
    if (hit != dir.nameCache.end() && children[(unsigned)hit->second].IsDir() == wantDir)
      return hit->second;
  }
  const CVolumeReader &reader = *IsoAdapter::ReaderOf(dir.image);
  Int32 found = -1;
  char name[kNameBufferSize];
  for (unsigned i = 0; i < children.Size(); i++) {
    const CDir &child = children[i];
    if (child.IsDir() != wantDir)
      continue;
    const size_t length = EntryName(reader, child, name);
    for (unsigned k = 0; k < numKeys; k++)
      if (keys[k] == std::string_view(name, length))
        found = (Int32)i;
    // Overwriting keeps the last of several children with one name, the same choice found makes.
    dir.nameCache.insert_or_assign(AString(name, length), (Int32)i);
  }
  return found;
}

}  // namespace NIso
}  // namespace NArchive
