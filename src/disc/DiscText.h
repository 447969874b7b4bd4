// Names and labels to UTF-8, as the view serves them (the conversions
// themselves are common/Utf8.h).
#pragma once

#include <cstddef>
#include <string>

#include "../common/ResultCodes.h"

namespace disc {

// Big-endian UCS-2 / UTF-16 bytes (Joliet), up to the first zero unit.
std::string FromUtf16Be(const Byte *p, size_t size);
// The same into out, whose room is kept from name to name.
void AssignUtf16Be(std::string &out, const Byte *p, size_t size);
// A UDF d-string's characters (compression id first), up to a zero unit.
std::string FromDChars(const Byte *p, size_t size);
// The same into out, whose room is kept from name to name.
void AssignDChars(std::string &out, const Byte *p, size_t size);
// The same written at out, which has DCharsUtf8Room(size) bytes; gives the
// bytes written.
size_t DCharsUtf8Room(size_t size);
size_t DCharsToUtf8(char *out, const Byte *p, size_t size);
// A fixed UDF dstring field: the count of used bytes in its last byte.
std::string FromDString(const Byte *p, size_t fieldSize);
// Each byte a code point below 256.
std::string FromLatin1(const Byte *p, size_t size);
// An ISO 9660 a- or d-characters field: trailing spaces removed; bytes
// outside ASCII are taken as Latin-1.
std::string FromIsoChars(const Byte *p, size_t size);
// Same, for a Joliet field of big-endian UCS-2.
std::string FromJolietChars(const Byte *p, size_t size);

}  // namespace disc
