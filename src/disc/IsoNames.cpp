#include "IsoNames.h"

#include <cstring>

#include "DiscText.h"

namespace disc {

namespace {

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
