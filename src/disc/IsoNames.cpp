#include "IsoNames.h"

#include <cstring>

#include "DiscText.h"

namespace disc {

namespace {

// ECMA-119 7.5.2: file version numbers run from 1 to 32767.
const uint32_t kMaxFileVersion = 32767;

bool IsUtf8(const Byte *p, size_t n) {
  // Most names are ASCII throughout: a plain scan decides them.
  size_t i = 0;
  while (i < n && p[i] < 0x80)
    i++;
  while (i < n) {
    const Byte c = p[i];
    const size_t extra = c < 0x80 ? 0 : (c & 0xE0) == 0xC0 ? 1 : (c & 0xF0) == 0xE0 ? 2 : (c & 0xF8) == 0xF0 ? 3 : 4;
    // Overlong two-byte forms and lead bytes past U+10FFFF are no UTF-8.
    if (extra == 4 || (c & 0xFE) == 0xC0 || c > 0xF4 || i + extra >= n + (extra == 0))
      return false;
    for (size_t k = 1; k <= extra; k++)
      if ((p[i + k] & 0xC0) != 0x80)
        return false;
    i += extra + 1;
  }
  return true;
}

}  // namespace

void DropVersion(std::string &name) {
  // ";" and digits at the end, at least one digit.
  size_t at = name.size();
  while (at > 0 && name[at - 1] >= '0' && name[at - 1] <= '9')
    at--;
  if (at < name.size() && at > 0 && name[at - 1] == ';')
    name.resize(at - 1);
}

bool VersionOf(std::string_view name, uint32_t &version) {
  const size_t semicolon = name.rfind(';');
  // Five digits at most: no larger number is a version.
  if (semicolon == std::string_view::npos || semicolon + 1 == name.size() || name.size() - semicolon > 6)
    return false;
  uint32_t v = 0;
  for (size_t i = semicolon + 1; i < name.size(); i++) {
    if (name[i] < '0' || name[i] > '9')
      return false;
    v = v * 10 + (uint32_t)(name[i] - '0');
  }
  if (v > kMaxFileVersion)
    return false;
  version = v;
  return true;
}

std::string IsoPlainName(const Byte *id, size_t size) {
  std::string name;
  AssignIsoPlainName(name, id, size);
  return name;
}

void AssignIsoPlainName(std::string &out, const Byte *id, size_t size) {
  // Zeros that end it pad it; one inside stays, for a writer to say.
  while (size > 0 && id[size - 1] == 0)
    size--;
  if (IsUtf8(id, size))
    out.assign(reinterpret_cast<const char *>(id), size);
  else
    out = FromLatin1(id, size);
  DropVersion(out);
  if (out.size() > 1 && out.back() == '.')
    out.pop_back();
}

std::string JolietName(const Byte *id, size_t size) {
  std::string name;
  AssignJolietName(name, id, size);
  return name;
}

void AssignJolietName(std::string &out, const Byte *id, size_t size) {
  AssignUtf16Be(out, id, size);
  DropVersion(out);
}

}  // namespace disc
