#include "SectorEdc.h"

#include "../common/ByteOrder.h"

namespace source {

namespace {

// Sixteen tables, so that each step takes sixteen bytes: the check runs
// on every sector a raw image serves, and its cost is most of theirs.
struct EdcTables {
  uint32_t t[16][256];
  EdcTables() {
    for (uint32_t i = 0; i < 256; i++) {
      uint32_t c = i;
      for (int b = 0; b < 8; b++)
        c = (c >> 1) ^ ((c & 1) ? 0xD8018001u : 0);
      t[0][i] = c;
    }
    for (int k = 1; k < 16; k++)
      for (uint32_t i = 0; i < 256; i++)
        t[k][i] = (t[k - 1][i] >> 8) ^ t[0][t[k - 1][i] & 0xFF];
  }
};

const EdcTables kTables;

}  // namespace

uint32_t SectorEdc(const uint8_t *p, size_t size) {
  const auto &t = kTables.t;
  uint32_t crc = 0;
  for (; size >= 16; size -= 16, p += 16) {
    const uint32_t a = GetLe32(p) ^ crc, b = GetLe32(p + 4), c = GetLe32(p + 8), d = GetLe32(p + 12);
    crc = t[15][a & 0xFF] ^ t[14][(a >> 8) & 0xFF] ^ t[13][(a >> 16) & 0xFF] ^ t[12][a >> 24] ^ t[11][b & 0xFF] ^
          t[10][(b >> 8) & 0xFF] ^ t[9][(b >> 16) & 0xFF] ^ t[8][b >> 24] ^ t[7][c & 0xFF] ^ t[6][(c >> 8) & 0xFF] ^
          t[5][(c >> 16) & 0xFF] ^ t[4][c >> 24] ^ t[3][d & 0xFF] ^ t[2][(d >> 8) & 0xFF] ^ t[1][(d >> 16) & 0xFF] ^
          t[0][d >> 24];
  }
  for (; size > 0; size--, p++)
    crc = (crc >> 8) ^ t[0][(crc ^ *p) & 0xFF];
  return crc;
}

}  // namespace source
