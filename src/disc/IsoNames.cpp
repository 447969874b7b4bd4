#include "IsoNames.h"

#include <cstring>

#include "../common/Utf8.h"
#include "DiscText.h"

namespace disc {

namespace {

// ECMA-119 7.5.2: file version numbers run from 1 to 32767.
const uint32_t kMaxFileVersion = 32767;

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
  // A name that is not UTF-8 is read as Latin-1, whole.
  if (utf8::IsValid(reinterpret_cast<const char *>(id), size))
    out.assign(reinterpret_cast<const char *>(id), size);
  else
    utf8::AssignLatin1(out, id, size);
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
