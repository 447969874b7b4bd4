/* Writes the raw twin of an image of 2048-byte blocks: each block as a
 * 2352-byte Mode 1 sector (ECMA-130 14.3) with sync, BCD header and EDC,
 * its ECC left zero, as a rip of the same disc in raw sectors holds it.
 *
 * raw_twin IN OUT */
#include <stdint.h>
#include <stdio.h>
#include <string.h>

static uint32_t table[256];

static uint32_t edc(const uint8_t *p, size_t n) {
  uint32_t crc = 0;
  while (n--)
    crc = (crc >> 8) ^ table[(crc ^ *p++) & 0xFF];
  return crc;
}

static uint8_t bcd(unsigned v) { return (uint8_t)(((v / 10) << 4) | (v % 10)); }

int main(int argc, char **argv) {
  if (argc != 3) {
    fprintf(stderr, "usage: raw_twin IN OUT\n");
    return 2;
  }
  for (uint32_t i = 0; i < 256; i++) {
    uint32_t c = i;
    for (int b = 0; b < 8; b++)
      c = (c >> 1) ^ ((c & 1) ? 0xD8018001u : 0);
    table[i] = c;
  }
  FILE *in = fopen(argv[1], "rb"), *out = fopen(argv[2], "wb");
  if (!in || !out) {
    perror("raw_twin");
    return 1;
  }
  static uint8_t s[2352];
  static const uint8_t sync[12] = {0, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0};
  for (uint32_t lba = 0;; lba++) {
    memset(s, 0, sizeof s);
    const size_t got = fread(s + 16, 1, 2048, in);
    if (got == 0)
      break;
    memcpy(s, sync, sizeof sync);
    const unsigned a = lba + 150;
    s[12] = bcd(a / 4500);
    s[13] = bcd(a / 75 % 60);
    s[14] = bcd(a % 75);
    s[15] = 1;
    const uint32_t e = edc(s, 0x810);
    for (int i = 0; i < 4; i++)
      s[0x810 + i] = (uint8_t)(e >> (8 * i));
    if (fwrite(s, 1, sizeof s, out) != sizeof s) {
      perror("raw_twin");
      return 1;
    }
  }
  return fclose(out) == 0 ? 0 : 1;
}
