#include "SectorEdc.h"

#include "../common/ByteOrder.h"

namespace source {

namespace {

// Eight tables, so that each step takes eight bytes: the check runs on
// every sector a raw image serves.
struct EdcTables {
  uint32_t t[8][256];
  EdcTables() {
    for (uint32_t i = 0; i < 256; i++) {
      uint32_t c = i;
      for (int b = 0; b < 8; b++)
        c = (c >> 1) ^ ((c & 1) ? 0xD8018001u : 0);
      t[0][i] = c;
    }
    for (int k = 1; k < 8; k++)
      for (uint32_t i = 0; i < 256; i++)
        t[k][i] = (t[k - 1][i] >> 8) ^ t[0][t[k - 1][i] & 0xFF];
  }
};

const EdcTables kTables;

}  // namespace

uint32_t SectorEdc(const uint8_t *p, size_t size) {
  const auto &t = kTables.t;
  uint32_t crc = 0;
  for (; size >= 8; size -= 8, p += 8) {
    const uint32_t lo = GetLe32(p) ^ crc;
    const uint32_t hi = GetLe32(p + 4);
    crc = t[7][lo & 0xFF] ^ t[6][(lo >> 8) & 0xFF] ^ t[5][(lo >> 16) & 0xFF] ^ t[4][lo >> 24] ^ t[3][hi & 0xFF] ^
          t[2][(hi >> 8) & 0xFF] ^ t[1][(hi >> 16) & 0xFF] ^ t[0][hi >> 24];
  }
  for (; size > 0; size--, p++)
    crc = (crc >> 8) ^ t[0][(crc ^ *p) & 0xFF];
  return crc;
}

}  // namespace source
