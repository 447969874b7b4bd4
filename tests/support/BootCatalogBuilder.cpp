/*
 * Lays boot catalog entries and boot sectors out byte by byte at fixed offsets. The helpers store
 * numbers low byte first and text without a terminator. Each entry builder returns 32 bytes, and
 * Catalog joins them in the order given, neither checking that order nor adding padding.
 */
#include "BootCatalogBuilder.h"

namespace iso_test {

namespace {

void Le16At(std::vector<uint8_t> &b, size_t at, uint16_t v) {
  b[at] = (uint8_t)v;
  b[at + 1] = (uint8_t)(v >> 8);
}
void Le32At(std::vector<uint8_t> &b, size_t at, uint32_t v) {
  for (int i = 0; i < 4; i++)
    b[at + i] = (uint8_t)(v >> (8 * i));
}
// Cuts the text at width and leaves the rest of the field as it was.
void TextAt(std::vector<uint8_t> &b, size_t at, size_t width, const std::string &s) {
  for (size_t i = 0; i < width && i < s.size(); i++)
    b[at + i] = (uint8_t)s[i];
}

}  // namespace

std::vector<uint8_t> ValidationEntry(uint8_t platform, const std::string &id, bool checksum) {
  std::vector<uint8_t> e(32);
  e[0] = 1;
  e[1] = platform;
  TextAt(e, 4, 24, id);
  e[30] = 0x55;
  e[31] = 0xAA;
  // The checksum field still holds zero here, so storing the negated sum makes all sixteen words
  // add up to 0 modulo 65536. Platform 0 with an empty id sums to 0x0001 + 0xAA55 = 0xAA56 and
  // stores 0x55AA; with checksum false it stores 0x55AB, one too many.
  uint16_t sum = 0;
  for (size_t i = 0; i < 32; i += 2)
    sum = (uint16_t)(sum + (e[i] | e[i + 1] << 8));
  Le16At(e, 28, checksum ? (uint16_t)(0x10000 - sum) : (uint16_t)(0x10000 - sum + 1));
  return e;
}

std::vector<uint8_t> BootEntryBytes(const CatalogEntry &c) {
  std::vector<uint8_t> e(32);
  e[0] = c.indicator;
  e[1] = c.media;
  Le16At(e, 2, c.loadSegment);
  e[4] = c.systemType;
  Le16At(e, 6, c.sectors);
  Le32At(e, 8, c.loadBlock);
  e[12] = c.criteria;
  return e;
}

std::vector<uint8_t> SectionHeader(bool last, uint8_t platform, uint16_t entries, const std::string &id) {
  std::vector<uint8_t> e(32);
  e[0] = last ? 0x91 : 0x90;
  e[1] = platform;
  Le16At(e, 2, entries);
  TextAt(e, 4, 28, id);
  return e;
}

std::vector<uint8_t> SectionExtension(bool more) {
  std::vector<uint8_t> e(32, 0xEE);
  e[0] = 0x44;
  e[1] = more ? 0x20 : 0;
  return e;
}

std::vector<uint8_t> Catalog(const std::vector<std::vector<uint8_t>> &entries) {
  std::vector<uint8_t> out;
  for (const auto &e : entries)
    out.insert(out.end(), e.begin(), e.end());
  return out;
}

std::vector<uint8_t> FatBootSector(uint16_t bytesPerSector, uint16_t total16, uint32_t total32) {
  std::vector<uint8_t> s(512);
  s[0] = 0xEB;
  s[1] = 0x3C;
  s[2] = 0x90;
  TextAt(s, 3, 8, "MKFS.FAT");
  Le16At(s, 11, bytesPerSector);
  s[13] = 4;       // sectors per cluster
  Le16At(s, 14, 1);  // reserved sectors
  s[16] = 2;       // FATs
  Le16At(s, 17, 512);
  Le16At(s, 19, total16);
  s[21] = 0xF8;
  Le32At(s, 32, total32);
  s[510] = 0x55;
  s[511] = 0xAA;
  return s;
}

std::vector<uint8_t> Mbr(uint32_t start, uint32_t sectors, unsigned slot, uint8_t type) {
  std::vector<uint8_t> s(512);
  // Slot 3 starts at 494 and ends at 509, just before the signature; a larger slot would run into
  // it.
  const size_t p = 446 + 16 * slot;
  s[p] = 0x80;
  s[p + 4] = type;
  Le32At(s, p + 8, start);
  Le32At(s, p + 12, sectors);
  s[510] = 0x55;
  s[511] = 0xAA;
  return s;
}

}  // namespace iso_test
