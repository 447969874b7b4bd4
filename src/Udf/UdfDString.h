// Decoding of d-strings and d-characters (compression ids 8 and 16) into
// UTF-16. The reader keeps identifiers undecoded; these give the names.
#pragma once

#include "../common/OwnedBuffer.h"
#include "../common/Strings.h"
#include "../common/ResultCodes.h"

namespace NArchive {
namespace NUdf {

// length counts the compression id byte. Any id but 8 and 16 gives
// "[unknow]".
UString DecodeDString(const Byte *p, int length);

// The most units a d-string of length bytes decodes to, "[unknow]" included.
constexpr size_t DStringUnitsMax(int length) { return length > 8 ? (size_t)length : 8; }
// DecodeDString into dest, which holds DStringUnitsMax(length) units; gives
// the count of units written.
size_t DecodeDStringTo(const Byte *p, int length, char16_t *dest);

// A File Identifier's length is one byte, so no name takes more units.
const size_t kMaxIdentifierBytes = 255;
const size_t kMaxFileNameUnits = DStringUnitsMax((int)kMaxIdentifierBytes);
UString FileName(const Byte *identifier, size_t size);
// FileName into dest; gives the count of units. Identifiers come from a
// one-byte length, so none is longer than kMaxIdentifierBytes.
size_t FileNameTo(const Byte *identifier, size_t size, char16_t (&dest)[kMaxFileNameUnits]);

// A 128-byte logical volume identifier: the count in its last byte, capped
// at 127.
UString LogVolName(const Byte identifier[128]);

// All bytes of a file identifier.
UString FileName(const CByteBuffer &identifier);

}  // namespace NUdf
}  // namespace NArchive
