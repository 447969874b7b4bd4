// A symbolic link's data (ECMA-167 4/14.16): path components to one path.
#pragma once

#include <cstddef>

#include "../common/Strings.h"
#include "../common/ResultCodes.h"

namespace NArchive {
namespace NUdf {

// The components joined by '/' as recorded: a root component is a "/" of
// its own, the parent and current directories become ".." and ".", names
// are decoded as file identifiers. False for a component that runs past the
// data, a name without characters or a component type of no meaning.
bool DecodeSymlinkPath(const Byte *p, size_t size, UString &path);

}  // namespace NUdf
}  // namespace NArchive
