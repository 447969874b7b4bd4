// How the parsers that stand apart from the ISO reader (Rock Ridge, El
// Torito) read the image: through a callback, so that they keep no stream
// and any reader, in memory or positional, can drive them.
#pragma once

#include <functional>

#include "../common/ResultCodes.h"

namespace NArchive {
namespace NIso {

// Reads length bytes at byte offset of 2048-byte block block into out.
// False when the image cannot be read there. Called only for ranges that
// lie inside the image size passed alongside it.
typedef std::function<bool(UInt32 block, UInt32 offset, UInt32 length, Byte *out)> CReadImageBytes;

}  // namespace NIso
}  // namespace NArchive
