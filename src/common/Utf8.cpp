#include "Utf8.h"

#include <cstring>

#include "ByteOrder.h"

namespace utf8 {

namespace {

// Eight bytes at once, as four big-endian units or as eight characters.
const UInt64 kAsciiUnitsMask = 0x80FF80FF80FF80FFull;  // a unit's high byte, and the top bit of its low one
const UInt64 kUnitLowBytes = 0x00FF00FF00FF00FFull;
const UInt64 kUnitOnes = 0x0001000100010001ull;
const UInt64 kUnitHighBits = 0x8000800080008000ull;
const UInt64 kLowWords = 0x0000FFFF0000FFFFull;
const UInt64 kHighBits = 0x8080808080808080ull;

// Of eight bytes with a top bit set among them, the bytes before the
// first: that bit alone, its byte's low bit brought to byte 0's place,
// times the bytes 7, 6 ... 0 gives the count in the top byte.
unsigned BytesBefore(UInt64 topBits) {
  return (unsigned)(((topBits & (0 - topBits)) >> 7) * 0x0001020304050607ull >> 56);
}

// Eight bytes a step: the ASCII ones are copied as they are, up to a byte
// to take alone.
char *Latin1ToUtf8(char *o, const Byte *p, size_t size) {
  size_t i = 0;
  while (i < size) {
    if (size - i >= 8) {
      const UInt64 v = GetLe64(p + i);
      const UInt64 alone = v & kHighBits;
      std::memcpy(o, p + i, 8);
      if (!alone) {
        o += 8;
        i += 8;
        continue;
      }
      const unsigned ascii = BytesBefore(alone);
      o += ascii;
      i += ascii;
    } else if (size >= 8) {
      // The last step goes back over bytes already copied as they are.
      const size_t back = i - (size - 8);
      const UInt64 v = GetLe64(p + size - 8);
      if (!(v & kHighBits)) {
        std::memcpy(o - back, p + size - 8, 8);
        o += size - i;
        break;
      }
    }
    o += Encode(o, p[i++]);
  }
  return o;
}

}  // namespace

size_t SequenceAt(const char *text, size_t size, size_t i) {
  const unsigned char c = (unsigned char)text[i];
  size_t n;
  uint32_t min;
  if (c < 0x80)
    return 1;
  // C0, C1 and F5 to FF start no sequence at all.
  if (c >= 0xC2 && c <= 0xDF) {
    n = 2;
    min = 0x80;
  } else if (c >= 0xE0 && c <= 0xEF) {
    n = 3;
    min = 0x800;
  } else if (c >= 0xF0 && c <= 0xF4) {
    n = 4;
    min = 0x10000;
  } else {
    return 0;
  }
  if (n > size - i)
    return 0;
  uint32_t code = c & (0x7F >> n);
  for (size_t k = 1; k < n; k++) {
    const unsigned char t = (unsigned char)text[i + k];
    if ((t & 0xC0) != 0x80)
      return 0;
    code = (code << 6) | (t & 0x3F);
  }
  if (code < min || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))
    return 0;
  return n;
}

uint32_t Decode(const uint8_t *s, size_t size, size_t &i) {
  const uint32_t c = s[i];
  if (c < 0x80) {
    i++;
    return c;
  }
  const size_t n = SequenceAt(reinterpret_cast<const char *>(s), size, i);
  if (n == 0) {
    i++;
    return kReplacement;
  }
  uint32_t code = c & (0x7F >> n);
  for (size_t k = 1; k < n; k++)
    code = (code << 6) | (s[i + k] & 0x3F);
  i += n;
  return code;
}

bool IsValid(const char *text, size_t size) {
  // Most names are ASCII throughout, and the rest mostly ASCII between
  // their other characters: eight bytes a step pass those runs and find
  // where each ends, and one step over the last eight bytes the tail.
  const Byte *p = reinterpret_cast<const Byte *>(text);
  size_t i = 0;
  for (;;) {
    UInt64 high = 0;
    while (size - i >= 8 && (high = GetLe64(p + i) & kHighBits) == 0)
      i += 8;
    if (high) {
      i += BytesBefore(high);
    } else {
      if (size >= 8 && (GetLe64(p + size - 8) & kHighBits) == 0)
        return true;
      while (i < size && p[i] < 0x80)
        i++;
      if (i == size)
        return true;
    }
    // Two-byte characters (Latin letters with accents) most of all.
    if (p[i] >= 0xC2 && p[i] <= 0xDF && size - i >= 2 && (p[i + 1] & 0xC0) == 0x80) {
      i += 2;
      continue;
    }
    const size_t n = SequenceAt(text, size, i);
    if (n == 0)
      return false;
    i += n;
  }
}

std::string Repair(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size();) {
    const size_t n = SequenceAt(text, i);
    if (n) {
      out.append(text, i, n);
      i += n;
    } else {
      char two[2];
      out.append(two, Encode(two, (unsigned char)text[i++]));
    }
  }
  return out;
}

std::string ValidOrLatin1(std::string_view text) {
  if (IsValid(text))
    return std::string(text);
  std::string out;
  AssignLatin1(out, reinterpret_cast<const uint8_t *>(text.data()), text.size());
  return out;
}

char *FromLatin1(char *out, const uint8_t *p, size_t size) { return Latin1ToUtf8(out, p, size); }

void AssignLatin1(std::string &out, const uint8_t *p, size_t size) {
  out.resize(2 * size);
  out.resize((size_t)(FromLatin1(&out[0], p, size) - out.data()));
}

void AppendUtf16(std::string &out, const char16_t *units, size_t count) {
  // A unit takes at most 3 bytes (a pair 4 for its 2), so the room is known
  // before.
  const size_t start = out.size();
  out.resize(start + 3 * count);
  char *p = &out[start];
  for (size_t i = 0; i < count; i++) {
    const char16_t u = units[i];
    if (IsHighSurrogate(u) && i + 1 < count && IsLowSurrogate(units[i + 1])) {
      p += Encode(p, FromSurrogates(u, units[i + 1]));
      i++;
    } else {
      p += Encode(p, IsHighSurrogate(u) || IsLowSurrogate(u) ? kReplacement : u);
    }
  }
  out.resize((size_t)(p - out.data()));
}

char *FromUtf16Be(char *o, const uint8_t *p, size_t size) {
  // A zero unit is a character like any other. In one pass into room for
  // the longest result; names are mostly ASCII, which goes four units a
  // step.
  const size_t units = size / 2;
  for (size_t i = 0; i < units; i++) {
    while (units - i >= 4) {
      const UInt64 v = GetLe64(p + 2 * i);
      // Each unit's high byte zero and its low byte below 0x80...
      if (v & kAsciiUnitsMask)
        break;
      UInt64 low = (v >> 8) & kUnitLowBytes;
      // ...and not zero.
      if ((low - kUnitOnes) & ~low & kUnitHighBits)
        break;
      low = (low | (low >> 8)) & kLowWords;
      SetLe32(reinterpret_cast<Byte *>(o), (UInt32)(low | (low >> 16)));
      o += 4;
      i += 4;
    }
    if (i == units)
      break;
    const char16_t u = (char16_t)GetBe16(p + 2 * i);
    if (u < 0x80) {
      *o++ = (char)u;
      continue;
    }
    if (IsHighSurrogate(u) && i + 1 < units) {
      const char16_t v = (char16_t)GetBe16(p + 2 * i + 2);
      if (IsLowSurrogate(v)) {
        o += Encode(o, FromSurrogates(u, v));
        i++;
        continue;
      }
    }
    o += Encode(o, IsHighSurrogate(u) || IsLowSurrogate(u) ? kReplacement : u);
  }
  return o;
}

}  // namespace utf8
