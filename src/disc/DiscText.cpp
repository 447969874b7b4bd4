#include "DiscText.h"

#include <cstring>

#include "../common/ByteOrder.h"
#include "../Udf/UdfLayout.h"

namespace disc {

namespace {

// Writes c at out; gives the bytes written.
size_t EncodeUtf8(char *out, uint32_t c) {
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

bool IsHigh(char16_t u) { return u >= 0xD800 && u < 0xDC00; }
bool IsLow(char16_t u) { return u >= 0xDC00 && u < 0xE000; }
const uint32_t kReplacement = 0xFFFD;

// Eight bytes at once, as four big-endian units or as eight characters.
const UInt64 kAsciiUnitsMask = 0x80FF80FF80FF80FFull;  // a unit's high byte, and the top bit of its low one
const UInt64 kUnitLowBytes = 0x00FF00FF00FF00FFull;
const UInt64 kUnitOnes = 0x0001000100010001ull;
const UInt64 kUnitHighBits = 0x8000800080008000ull;
const UInt64 kLowWords = 0x0000FFFF0000FFFFull;
const UInt64 kHighBits = 0x8080808080808080ull;

// count units from unit(i) appended to out; a unit takes at most 3 bytes
// (a pair 4 for its 2), so the room is known before.
template <class UnitAt>
void AppendUnits(std::string &out, size_t count, const UnitAt &unit) {
  const size_t start = out.size();
  out.resize(start + 3 * count);
  char *p = &out[start];
  for (size_t i = 0; i < count; i++) {
    const char16_t u = unit(i);
    if (IsHigh(u) && i + 1 < count && IsLow(unit(i + 1))) {
      p += EncodeUtf8(p, 0x10000 + (((uint32_t)u - 0xD800) << 10) + ((uint32_t)unit(i + 1) - 0xDC00));
      i++;
    } else {
      p += EncodeUtf8(p, IsHigh(u) || IsLow(u) ? kReplacement : u);
    }
  }
  out.resize((size_t)(p - out.data()));
}

void TrimSpaces(std::string &s) {
  while (!s.empty() && (s.back() == ' ' || s.back() == '\0'))
    s.pop_back();
}

// Of eight bytes with a top bit set among them, the bytes before the
// first: that bit alone, its byte's low bit brought to byte 0's place,
// times the bytes 7, 6 ... 0 gives the count in the top byte.
unsigned BytesBefore(UInt64 topBits) {
  return (unsigned)(((topBits & (0 - topBits)) >> 7) * 0x0001020304050607ull >> 56);
}

// Each byte a code point below 256, written at o, which has room for two
// bytes each; gives the end. Eight bytes a step: the ASCII ones are copied
// as they are, up to a byte to take alone.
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
    o += EncodeUtf8(o, p[i++]);
  }
  return o;
}

void AssignLatin1(std::string &out, const Byte *p, size_t size) {
  out.resize(2 * size);
  out.resize((size_t)(Latin1ToUtf8(&out[0], p, size) - out.data()));
}

}  // namespace

void AppendUtf16(std::string &out, const char16_t *units, size_t count) {
  AppendUnits(out, count, [units](size_t i) { return units[i]; });
}

std::string FromUtf16Be(const Byte *p, size_t size) {
  std::string out;
  AssignUtf16Be(out, p, size);
  return out;
}

namespace {

// The end of the text from begin to end without the zeros that pad it: a
// zero inside a name is kept, for whoever writes the name to say so.
char *WithoutTrailingZeros(char *begin, char *end) {
  while (end > begin && end[-1] == '\0')
    end--;
  return end;
}

// Written at o, which has room for three bytes a unit; gives the end.
char *Utf16BeToUtf8(char *o, const Byte *p, size_t size) {
  // An odd last byte is half a unit; it is dropped. Zero units that end
  // the text are padding. In one pass into room for the longest result;
  // names are mostly ASCII, which goes four units a step.
  char *const begin = o;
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
    if (IsHigh(u) && i + 1 < units) {
      const char16_t v = (char16_t)GetBe16(p + 2 * i + 2);
      if (IsLow(v)) {
        o += EncodeUtf8(o, 0x10000 + (((uint32_t)u - 0xD800) << 10) + ((uint32_t)v - 0xDC00));
        i++;
        continue;
      }
    }
    o += EncodeUtf8(o, IsHigh(u) || IsLow(u) ? kReplacement : u);
  }
  return WithoutTrailingZeros(begin, o);
}

}  // namespace

void AssignUtf16Be(std::string &out, const Byte *p, size_t size) {
  out.resize(3 * (size / 2));
  out.resize((size_t)(Utf16BeToUtf8(&out[0], p, size) - out.data()));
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
    return (size_t)(Utf16BeToUtf8(out, p + 1, size - 1) - out);
  if (p[0] != kCompression8)
    return 0;
  // Compression id 8: each byte is a code point below 256.
  return (size_t)(WithoutTrailingZeros(out, Latin1ToUtf8(out, p + 1, size - 1)) - out);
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
  AssignLatin1(out, p, size);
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
