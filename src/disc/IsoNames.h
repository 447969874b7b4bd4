// ISO 9660 and Joliet identifiers as names people see.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "../common/ResultCodes.h"

namespace disc {

// A primary identifier without its version (";1") and without the dot of
// an empty extension; bytes that are not UTF-8 are taken as Latin-1.
std::string IsoPlainName(const Byte *id, size_t size);
// The same into out, whose room is kept from name to name.
void AssignIsoPlainName(std::string &out, const Byte *id, size_t size);
// A Joliet identifier (big-endian UCS-2) without its version.
std::string JolietName(const Byte *id, size_t size);
// The same into out, whose room is kept from name to name.
void AssignJolietName(std::string &out, const Byte *id, size_t size);
// Drops a trailing ";digits".
void DropVersion(std::string &name);
// The version a name ends in (";digits", at most 32767 as ECMA-119 7.5.2
// allows); false where it carries none.
bool VersionOf(std::string_view name, uint32_t &version);

}  // namespace disc
