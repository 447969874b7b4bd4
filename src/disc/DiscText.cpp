#include "DiscText.h"

#include <cstring>

#include "../common/Utf8.h"
#include "../Udf/UdfLayout.h"

namespace disc {

namespace {

void TrimSpaces(std::string &s) {
  while (!s.empty() && (s.back() == ' ' || s.back() == '\0'))
    s.pop_back();
}

// The end of the text from begin to end without the zeros that pad it: a
// zero inside a name is kept, for whoever writes the name to say so.
char *WithoutTrailingZeros(char *begin, char *end) {
  while (end > begin && end[-1] == '\0')
    end--;
  return end;
}

}  // namespace

std::string FromUtf16Be(const Byte *p, size_t size) {
  std::string out;
  AssignUtf16Be(out, p, size);
  return out;
}

void AssignUtf16Be(std::string &out, const Byte *p, size_t size) {
  out.resize(3 * (size / 2));
  out.resize((size_t)(WithoutTrailingZeros(&out[0], utf8::FromUtf16Be(&out[0], p, size)) - out.data()));
}

std::string FromDChars(const Byte *p, size_t size) {
  std::string out;
  AssignDChars(out, p, size);
  return out;
}

size_t DCharsUtf8Room(size_t size) { return 2 * size; }

size_t DCharsToUtf8(char *out, const Byte *p, size_t size) {
  using namespace NArchive::NUdf::NLayout;
  if (size == 0)
    return 0;
  if (p[0] == kCompression16)
    return (size_t)(WithoutTrailingZeros(out, utf8::FromUtf16Be(out, p + 1, size - 1)) - out);
  if (p[0] != kCompression8)
    return 0;
  // Compression id 8: each byte is a code point below 256.
  return (size_t)(WithoutTrailingZeros(out, utf8::FromLatin1(out, p + 1, size - 1)) - out);
}

void AssignDChars(std::string &out, const Byte *p, size_t size) {
  out.resize(DCharsUtf8Room(size));
  out.resize(DCharsToUtf8(&out[0], p, size));
}

std::string FromDString(const Byte *p, size_t fieldSize) {
  if (fieldSize == 0)
    return std::string();
  size_t used = p[fieldSize - 1];
  if (used > fieldSize - 1)
    used = fieldSize - 1;
  return FromDChars(p, used);
}

std::string FromLatin1(const Byte *p, size_t size) {
  std::string out;
  utf8::AssignLatin1(out, p, size);
  return out;
}

std::string FromIsoChars(const Byte *p, size_t size) {
  std::string out = FromLatin1(p, size);
  TrimSpaces(out);
  return out;
}

std::string FromJolietChars(const Byte *p, size_t size) {
  std::string out = FromUtf16Be(p, size);
  TrimSpaces(out);
  return out;
}

}  // namespace disc
