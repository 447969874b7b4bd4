// Little-, big- and both-endian field access for on-disc records. Every
// decoder assembles multi-byte fields through these, never by hand.
#pragma once

#include "ResultCodes.h"

inline UInt16 GetLe16(const Byte *p) { return (UInt16)(p[0] | ((UInt16)p[1] << 8)); }
inline UInt32 GetLe32(const Byte *p) {
  return (UInt32)p[0] | ((UInt32)p[1] << 8) | ((UInt32)p[2] << 16) | ((UInt32)p[3] << 24);
}
inline UInt64 GetLe64(const Byte *p) { return (UInt64)GetLe32(p) | ((UInt64)GetLe32(p + 4) << 32); }
inline UInt16 GetBe16(const Byte *p) { return (UInt16)(((UInt16)p[0] << 8) | p[1]); }
inline UInt32 GetBe32(const Byte *p) {
  return ((UInt32)p[0] << 24) | ((UInt32)p[1] << 16) | ((UInt32)p[2] << 8) | (UInt32)p[3];
}

// ISO 9660 both-byte-order fields (ECMA-119 7.2.3, 7.3.3): the little-endian
// half followed by the big-endian half. False when the halves disagree.
inline bool GetBoth16(const Byte *p, UInt16 &value) {
  value = GetLe16(p);
  return value == GetBe16(p + 2);
}
inline bool GetBoth32(const Byte *p, UInt32 &value) {
  value = GetLe32(p);
  return value == GetBe32(p + 4);
}

inline void SetLe16(Byte *p, UInt16 v) {
  p[0] = (Byte)v;
  p[1] = (Byte)(v >> 8);
}
inline void SetLe32(Byte *p, UInt32 v) {
  for (int i = 0; i < 4; i++)
    p[i] = (Byte)(v >> (8 * i));
}
