#include "DiscText.h"

#include "../common/ByteOrder.h"
#include "../Udf/UdfLayout.h"

namespace disc {

namespace {

void AppendCodePoint(std::string &out, uint32_t c) {
  if (c < 0x80) {
    out += (char)c;
  } else if (c < 0x800) {
    out += (char)(0xC0 | (c >> 6));
    out += (char)(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += (char)(0xE0 | (c >> 12));
    out += (char)(0x80 | ((c >> 6) & 0x3F));
    out += (char)(0x80 | (c & 0x3F));
  } else {
    out += (char)(0xF0 | (c >> 18));
    out += (char)(0x80 | ((c >> 12) & 0x3F));
    out += (char)(0x80 | ((c >> 6) & 0x3F));
    out += (char)(0x80 | (c & 0x3F));
  }
}

bool IsHigh(char16_t u) { return u >= 0xD800 && u < 0xDC00; }
bool IsLow(char16_t u) { return u >= 0xDC00 && u < 0xE000; }

void TrimSpaces(std::string &s) {
  while (!s.empty() && (s.back() == ' ' || s.back() == '\0'))
    s.pop_back();
}

}  // namespace

void AppendUtf16(std::string &out, const char16_t *units, size_t count) {
  for (size_t i = 0; i < count; i++) {
    const char16_t u = units[i];
    if (IsHigh(u) && i + 1 < count && IsLow(units[i + 1])) {
      AppendCodePoint(out, 0x10000 + (((uint32_t)u - 0xD800) << 10) + ((uint32_t)units[i + 1] - 0xDC00));
      i++;
    } else if (IsHigh(u) || IsLow(u)) {
      AppendCodePoint(out, 0xFFFD);
    } else {
      AppendCodePoint(out, u);
    }
  }
}

std::string FromUtf16Be(const Byte *p, size_t size) {
  std::string out;
  char16_t units[128];
  size_t n = 0;
  // An odd last byte is half a unit; it is dropped.
  for (size_t i = 0; i + 2 <= size; i += 2) {
    const char16_t u = (char16_t)GetBe16(p + i);
    if (u == 0)
      break;
    units[n++] = u;
    if (n == sizeof units / sizeof units[0]) {
      // Keep a high surrogate for the next round, so a pair never splits.
      const bool carry = IsHigh(units[n - 1]);
      AppendUtf16(out, units, carry ? n - 1 : n);
      n = 0;
      if (carry)
        units[n++] = u;
    }
  }
  AppendUtf16(out, units, n);
  return out;
}

std::string FromDChars(const Byte *p, size_t size) {
  using namespace NArchive::NUdf::NLayout;
  std::string out;
  if (size == 0)
    return out;
  if (p[0] == kCompression8) {
    // Compression id 8: each byte is a code point below 256.
    for (size_t i = 1; i < size && p[i] != 0; i++)
      AppendCodePoint(out, p[i]);
  } else if (p[0] == kCompression16) {
    out = FromUtf16Be(p + 1, size - 1);
  }
  return out;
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
  for (size_t i = 0; i < size; i++)
    AppendCodePoint(out, p[i]);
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
