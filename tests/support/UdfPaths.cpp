/*
 * Rebuilds a reference's path by following parent links upwards, putting each name in front of
 * what is already joined.
 */
#include "UdfPaths.h"

#include "Udf/UdfDString.h"

namespace udf_test {

using namespace NArchive::NUdf;

UString MakePathPart(const UString &name) {
  for (const char16_t c : name)
    if (c != u' ' && c != u'\n' && c != u'\t')
      return name;
  return u"[]";
}

UString ItemPath(const CVolumeReader &reader, int volIndex, int fileSetIndex, Int32 refIndex) {
  const CFileSet &fileSet = reader.LogVols[(unsigned)volIndex].FileSets[(unsigned)fileSetIndex];
  UString path;
  for (;;) {
    const CRef &ref = fileSet.Refs[(unsigned)refIndex];
    // The parent is looked up before the name is used, so the root adds nothing: "a" in "d" gives
    // "a", then "d\a".
    refIndex = ref.Parent;
    if (refIndex < 0)
      return path;
    const CByteSpan &identifier = reader.Files[(unsigned)ref.FileIndex].Identifier;
    const UString part = MakePathPart(FileName(identifier.Data(), identifier.Size()));
    path = path.empty() ? part : part + u'\\' + path;
  }
}

}  // namespace udf_test
