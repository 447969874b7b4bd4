// Making UDF descriptor tags right again after their bytes changed: the
// tag checksum and the CRC-16 of the bytes they cover. Crafted images seal
// their descriptors with it; the sweep and the fuzzers reseal corrupted
// ones so that the corruption gets past the tag check to the parsers.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace udf_seal {

inline uint16_t Le16(const uint8_t *p) { return (uint16_t)(p[0] | p[1] << 8); }

// CRC-16/XMODEM from a table of its own, so as not to share a mistake
// with the library's.
struct CrcTable {
  uint16_t entries[256];
  CrcTable() {
    for (unsigned i = 0; i < 256; i++) {
      uint16_t c = (uint16_t)(i << 8);
      for (int k = 0; k < 8; k++)
        c = (c & 0x8000) ? (uint16_t)((c << 1) ^ 0x1021) : (uint16_t)(c << 1);
      entries[i] = c;
    }
  }
};

inline uint16_t Crc16(const uint8_t *p, size_t n) {
  static const CrcTable table;
  uint16_t crc = 0;
  for (size_t i = 0; i < n; i++)
    crc = (uint16_t)((crc << 8) ^ table.entries[(crc >> 8) ^ p[i]]);
  return crc;
}

inline uint8_t TagChecksum(const uint8_t *tag) {
  uint8_t sum = 0;
  for (int i = 0; i < 16; i++)
    if (i != 4)
      sum = (uint8_t)(sum + tag[i]);
  return sum;
}

inline bool KnownTagId(uint16_t id) { return (id >= 1 && id <= 9) || (id >= 256 && id <= 266); }

// A sparing table's tag has identifier 0, as zeroed bytes do: it is known
// by the name that follows it.
inline bool IsSparingTable(const uint8_t *p, size_t available) {
  static const char kId[] = "*UDF Sparing Table";
  return available >= 17 + sizeof kId - 1 && Le16(p) == 0 && std::memcmp(p + 17, kId, sizeof kId - 1) == 0;
}

// A tag as the reader would take it.
inline bool IsTag(const uint8_t *p) { return KnownTagId(Le16(p)) && p[5] == 0 && p[4] == TagChecksum(p); }

// Rewrites the CRC (over as many covered bytes as are available) and then
// the checksum of the tag at p.
inline void Seal(uint8_t *p, size_t available) {
  size_t covered = Le16(p + 10);
  if (covered > available - 16)
    covered = available - 16;
  const uint16_t crc = Crc16(p + 16, covered);
  p[8] = (uint8_t)crc;
  p[9] = (uint8_t)(crc >> 8);
  p[4] = TagChecksum(p);
}

// Reseals everything that looks like a tag (a known identifier, a zero
// reserved byte and a CRC length no longer than real descriptors have, at
// a 4-byte boundary), from the end back, so that a tag inside the bytes
// another one covers is right before that one's CRC.
inline void ResealAll(uint8_t *data, size_t size) {
  if (size < 16)
    return;
  for (size_t o = (size - 16) & ~(size_t)3;; o -= 4) {
    if ((KnownTagId(Le16(data + o)) || IsSparingTable(data + o, size - o)) && data[o + 5] == 0 &&
        Le16(data + o + 10) <= 4096)
      Seal(data + o, size - o);
    if (o == 0)
      break;
  }
}

}  // namespace udf_seal
