// Decoding of d-strings and d-characters (compression ids 8 and 16) into
// UTF-16. The reader keeps identifiers undecoded; these give the names.
#pragma once

#include "../common/MyBuffer.h"
#include "../common/MyString.h"
#include "../common/MyTypes.h"

namespace NArchive {
namespace NUdf {

// length counts the compression id byte. Any id but 8 and 16 gives
// "[unknow]".
UString DecodeDString(const Byte *p, int length);

// A 128-byte logical volume identifier: the count in its last byte, capped
// at 127.
UString LogVolName(const Byte identifier[128]);

// All bytes of a file identifier.
UString FileName(const CByteBuffer &identifier);

}  // namespace NUdf
}  // namespace NArchive
