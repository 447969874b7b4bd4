// UTF-8 as every layer checks and writes it (RFC 3629 3 and 4): no
// overlong form, no surrogate, nothing above U+10FFFF. The view's names,
// the tool's output and the POSIX stand-ins for the Win32 conversions all
// decide validity here, so that they agree.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace utf8 {

const uint32_t kReplacement = 0xFFFD;

inline bool IsHighSurrogate(uint32_t u) { return u >= 0xD800 && u < 0xDC00; }
inline bool IsLowSurrogate(uint32_t u) { return u >= 0xDC00 && u < 0xE000; }
inline uint32_t FromSurrogates(uint32_t high, uint32_t low) {
  return 0x10000 + ((high - 0xD800) << 10) + (low - 0xDC00);
}

// Writes c, a scalar value, at out; gives the bytes written (1 to 4).
inline size_t Encode(char *out, uint32_t c) {
  if (c < 0x80) {
    out[0] = (char)c;
    return 1;
  }
  if (c < 0x800) {
    out[0] = (char)(0xC0 | (c >> 6));
    out[1] = (char)(0x80 | (c & 0x3F));
    return 2;
  }
  if (c < 0x10000) {
    out[0] = (char)(0xE0 | (c >> 12));
    out[1] = (char)(0x80 | ((c >> 6) & 0x3F));
    out[2] = (char)(0x80 | (c & 0x3F));
    return 3;
  }
  out[0] = (char)(0xF0 | (c >> 18));
  out[1] = (char)(0x80 | ((c >> 12) & 0x3F));
  out[2] = (char)(0x80 | ((c >> 6) & 0x3F));
  out[3] = (char)(0x80 | (c & 0x3F));
  return 4;
}

// Length of the well-formed sequence at text[i] (i < size), or 0.
size_t SequenceAt(const char *text, size_t size, size_t i);
inline size_t SequenceAt(std::string_view text, size_t i) { return SequenceAt(text.data(), text.size(), i); }

// The scalar value at s[i], with i moved past it. A byte that starts no
// well-formed sequence gives kReplacement and moves i by one byte, so a
// cut or broken sequence costs one replacement per byte.
uint32_t Decode(const uint8_t *s, size_t size, size_t &i);

bool IsValid(const char *text, size_t size);
inline bool IsValid(std::string_view text) { return IsValid(text.data(), text.size()); }

// Valid sequences kept, every other byte taken as a Latin-1 character.
std::string Repair(std::string_view text);
// The text itself when it is valid, else every byte as Latin-1: a name that
// is not UTF-8 was most likely written in a single-byte code page.
std::string ValidOrLatin1(std::string_view text);

// Each byte a code point below 256, written at out, which has room for two
// bytes a byte; gives the end.
char *FromLatin1(char *out, const uint8_t *p, size_t size);
void AssignLatin1(std::string &out, const uint8_t *p, size_t size);

// UTF-16 units appended; a pair of surrogates is one character, a lone
// surrogate (which no UTF-8 can carry) becomes U+FFFD.
void AppendUtf16(std::string &out, const char16_t *units, size_t count);
// Big-endian UTF-16 bytes, written at out, which has room for three bytes
// a unit; gives the end. An odd last byte is half a unit and is dropped.
char *FromUtf16Be(char *out, const uint8_t *p, size_t size);

}  // namespace utf8
