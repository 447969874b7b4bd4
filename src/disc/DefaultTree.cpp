#include "DefaultTree.h"

#include <algorithm>
#include <utility>
#include <vector>

namespace disc {

namespace {

// (image offset, size) of every regular file holding data; false when one
// of them does not lie in the image as it is.
bool FilesWithData(const Tree &tree, std::vector<std::pair<uint64_t, uint64_t>> &out) {
  // Ids run from the root up without gaps: one pass, no walk.
  for (EntryId id = kRootId;; id++) {
    const Entry *e = tree.Get(id);
    if (!e)
      break;
    if (e->kind != EntryKind::File || e->size == 0)
      continue;
    uint64_t at = 0;
    if (!tree.ImageRun(*e, &at))
      return false;
    out.emplace_back(at, e->size);
  }
  std::sort(out.begin(), out.end());
  return true;
}

}  // namespace

bool HoldTheSameFiles(const Tree &udf, const Tree &rockRidge) {
  std::vector<std::pair<uint64_t, uint64_t>> a, b;
  return FilesWithData(udf, a) && FilesWithData(rockRidge, b) && a == b;
}

DefaultChoice ChooseDefaultTree(const ServedTrees &t) {
  if (t.udf && t.rockRidge) {
    if (HoldTheSameFiles(*t.udf, *t.rockRidge))
      return {t.rockRidge, "it holds the same files as UDF and records links, devices, owners, modes and names in full"};
    return {t.udf, "Rock Ridge beside it does not hold the same files"};
  }
  if (t.udf)
    return {t.udf, t.isoSide ? "no Rock Ridge is served beside it" : "the only tree served"};
  if (t.rockRidge)
    return {t.rockRidge, "the richest tree served"};
  if (t.joliet)
    return {t.joliet, "no UDF or Rock Ridge is served"};
  if (t.iso9660)
    return {t.iso9660, "the only tree served"};
  return {nullptr, std::string()};
}

}  // namespace disc
