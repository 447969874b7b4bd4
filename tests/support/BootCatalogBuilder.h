// El Torito catalogs as bytes, entry by entry, laid out from the standard
// on its own, and the first sectors of the boot images they load (a FAT
// boot sector, an MBR).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace iso_test {

struct CatalogEntry {
  uint8_t indicator = 0x88;
  uint8_t media = 0;  // emulation in the low nibble; 0x20: an extension follows
  uint16_t loadSegment = 0;
  uint8_t systemType = 0;
  uint16_t sectors = 4;
  uint32_t loadBlock = 0;
  uint8_t criteria = 0;
};

// 32-byte entries. The validation entry's checksum is set unless asked not.
std::vector<uint8_t> ValidationEntry(uint8_t platform, const std::string &id, bool checksum = true);
std::vector<uint8_t> BootEntryBytes(const CatalogEntry &e);
std::vector<uint8_t> SectionHeader(bool last, uint8_t platform, uint16_t entries, const std::string &id = "");
std::vector<uint8_t> SectionExtension(bool more);
// Entries one after another.
std::vector<uint8_t> Catalog(const std::vector<std::vector<uint8_t>> &entries);

// A 512-byte FAT boot sector: total16 when not 0, else total32.
std::vector<uint8_t> FatBootSector(uint16_t bytesPerSector, uint16_t total16, uint32_t total32);
// A 512-byte MBR with one partition in the given slot (0 to 3).
std::vector<uint8_t> Mbr(uint32_t start, uint32_t sectors, unsigned slot = 0, uint8_t type = 0x06);

}  // namespace iso_test
