/*
 * Turns counted byte strings into UTF-16 text. The first byte selects one byte per unit, two
 * big-endian bytes per unit, or else a fixed fallback text; decoding stops at the first zero unit
 * or at the length. DecodeDStringTo writes to the caller's buffer without a terminator, and the
 * other functions settle length and storage around it.
 */
#include "UdfDString.h"

#include "../common/ByteOrder.h"
#include "UdfLayout.h"

namespace NArchive {
namespace NUdf {

using namespace NLayout;

namespace {

const char16_t kUnknownId[] = u"[unknow]";
// Eight bytes at once: as bytes, or as four units of two.
const UInt64 kByteOnes = 0x0101010101010101ull;
const UInt64 kByteHighBits = 0x8080808080808080ull;
const UInt64 kUnitLowBytes = 0x00FF00FF00FF00FFull;
const UInt64 kUnitOnes = 0x0001000100010001ull;
const UInt64 kUnitHighBits = 0x8000800080008000ull;

}  // namespace

// Eight bytes a step while none is zero.
size_t DecodeDStringTo(const Byte *p, int length, char16_t *dest) {
  if (length <= 0)
    return 0;
  size_t n = 0;
  if (p[0] == kCompression8) {
    for (int i = 1; i < length; i++) {
      for (; length - i >= 8; i += 8, n += 8) {
        const UInt64 v = GetLe64(p + i);
        // Nonzero exactly when one of the eight bytes is zero; the single-byte path below then
        // copies up to it.
        if ((v - kByteOnes) & ~v & kByteHighBits)
          break;
        for (int k = 0; k < 8; k++)
          dest[n + k] = (char16_t)p[i + k];
      }
      // With length 9 the fast loop takes bytes 1 to 8 and leaves i at 9, so the bound is tested
      // before p[i] is read.
      if (i == length || p[i] == 0)
        break;
      dest[n++] = (char16_t)p[i];
    }
  } else if (p[0] == kCompression16) {
    for (int i = 1; i + 2 <= length; i += 2) {
      for (; length - i >= 8; i += 8, n += 4) {
        const UInt64 v = GetLe64(p + i);
        // Swaps the bytes within each unit: 00 41 loads as 0x4100 and becomes 0x0041.
        const UInt64 units = ((v & kUnitLowBytes) << 8) | ((v >> 8) & kUnitLowBytes);
        if ((units - kUnitOnes) & ~units & kUnitHighBits)
          break;
        for (int k = 0; k < 4; k++)
          dest[n + k] = (char16_t)(units >> (16 * k));
      }
      if (i + 2 > length)
        break;
      const char16_t c = (char16_t)(p[i] << 8 | p[i + 1]);
      if (c == 0)
        break;
      dest[n++] = c;
    }
  } else {
    // Writes eight units whatever the length, so dest needs that room even for a one-byte string.
    for (; kUnknownId[n] != 0; n++)
      dest[n] = kUnknownId[n];
  }
  return n;
}

UString DecodeDString(const Byte *p, int length) {
  UString s;
  if (length <= 0)
    return s;
  s.resize(DStringUnitsMax(length));
  s.resize(DecodeDStringTo(p, length, &s[0]));
  return s;
}

UString LogVolName(const Byte identifier[128]) {
  const int count = identifier[kLvdIdentifierSize - 1];
  // The count comes from the field's own last byte; the cap at 127 keeps that byte out of the
  // text.
  return DecodeDString(identifier, count < 127 ? count : 127);
}

UString FileName(const CByteBuffer &identifier) { return FileName(identifier.Data(), identifier.Size()); }

UString FileName(const Byte *identifier, size_t size) { return DecodeDString(identifier, (int)size); }

size_t FileNameTo(const Byte *identifier, size_t size, char16_t (&dest)[kMaxFileNameUnits]) {
  // Limited before the cast, so that a huge size cannot turn into a negative length.
  return DecodeDStringTo(identifier, (int)(size < kMaxIdentifierBytes ? size : kMaxIdentifierBytes), dest);
}

}  // namespace NUdf
}  // namespace NArchive
