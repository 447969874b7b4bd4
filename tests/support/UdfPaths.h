// The backslash path of a reference as the adapter's index files it, built
// the long way from the reader's model, to check the index against.
#pragma once

#include "Udf/UdfReader.h"

namespace udf_test {

// An entry's name in a path: "[]" where it is empty or only blanks.
UString MakePathPart(const UString &name);
// The names from the top of the tree down to the reference, joined by
// backslashes; the root's path is empty.
UString ItemPath(const NArchive::NUdf::CVolumeReader &reader, int volIndex, int fileSetIndex, Int32 refIndex);

}  // namespace udf_test
