// El Torito, the whole catalog: crafted catalogs with sections, extension
// entries and boot images whose size their first sector tells, and the
// catalogs of images made by xorriso and genisoimage against xorriso's own
// report and extraction.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <sstream>

#include "Iso/ElTorito.h"
#include "support/BootCatalogBuilder.h"
#include "support/IsoRecordWalk.h"
#include "support/TestPaths.h"

using namespace NArchive::NIso;
using namespace iso_test;

namespace {

// Catalog and load addresses in these tests count blocks of this size, while the sector counts in
// boot entries count 512-byte virtual sectors: 4 sectors are 2048 bytes, one block.
const uint32_t kBlockBytes = 2048;
// Clear of the boot images, which the tests place from block 30 on. Even the longest catalog here,
// 1026 records of 32 bytes, ends in block 36.
const uint32_t kCatalogBlock = 20;

struct BootImage {
  // Zero-filled, so a block no test has written holds neither a jump, a signature nor a partition
  // table. The cases without a first sector rely on that.
  std::vector<uint8_t> bytes = std::vector<uint8_t>(1000 * kBlockBytes);

  void Put(uint32_t block, const std::vector<uint8_t> &data) {
    std::memcpy(&bytes.at((size_t)block * kBlockBytes), data.data(), data.size());
  }
  FailReason Read(CBootCatalog &out, uint32_t catalogBlock = kCatalogBlock,
                  const CCatalogRules &rules = CCatalogRules()) const {
    const CReadImageBytes read = [this](UInt32 block, UInt32 offset, UInt32 length, Byte *to) {
      const uint64_t start = (uint64_t)block * kBlockBytes + offset;
      EXPECT_LE(start + length, bytes.size()) << "read outside the image";
      if (start + length > bytes.size())
        return false;
      std::memcpy(to, &bytes[start], length);
      return true;
    };
    return ReadBootCatalog(catalogBlock, read, bytes.size(), out, rules);
  }
};

// Takes its own copy, so one valid entry can serve several damaged cases and stay intact.
std::vector<uint8_t> Patched(std::vector<uint8_t> bytes, size_t at, uint8_t value) {
  bytes.at(at) = value;
  return bytes;
}

// Both extension records sit between the two entries of the first section, yet the header's count
// of 2 covers the boot entries alone. A reader that counted extensions would lose the disk entry
// or take it for a header.
TEST(ElTorito, EverySectionAndEntryIsDecoded) {
  BootImage image;
  CatalogEntry def;
  def.loadSegment = 0x07C0;
  def.loadBlock = 30;
  CatalogEntry uefi;
  uefi.media = 0x20;  // extensions follow
  uefi.sectors = 0;
  uefi.loadBlock = 40;
  uefi.criteria = 1;
  CatalogEntry disk;
  disk.indicator = 0x00;
  disk.media = 4;
  disk.systemType = 0x0C;
  disk.sectors = 1;
  disk.loadBlock = 50;
  CatalogEntry floppy;
  floppy.media = 2;
  floppy.sectors = 1;
  floppy.loadBlock = 60;
  image.Put(kCatalogBlock, Catalog({ValidationEntry(0, "MADE HERE"), BootEntryBytes(def),
                                    SectionHeader(false, 0xEF, 2, "UEFI"), BootEntryBytes(uefi),
                                    SectionExtension(true), SectionExtension(false), BootEntryBytes(disk),
                                    SectionHeader(true, 0x01, 1), BootEntryBytes(floppy),
                                    // Nothing after the last section counts.
                                    SectionHeader(true, 0x02, 1), BootEntryBytes(def)}));
  CBootCatalog c;
  ASSERT_EQ(FailReason::None, image.Read(c));
  EXPECT_EQ(0, c.Platform);
  EXPECT_EQ("MADE HERE", c.Id);
  ASSERT_EQ(4u, c.Entries.size());
  // Section is -1 for the default entry and counts from 0 for the others. The media byte is kept
  // whole while the emulation is its low part: 0x20 gives emulation 0 with the extension flag
  // still visible in MediaType.
  const struct {
    int section;
    uint8_t platform;
    bool bootable;
    uint8_t media, emulation;
    uint16_t segment;
    uint8_t system;
    uint16_t sectors;
    uint32_t block;
    uint8_t criteria;
  } want[] = {
      {-1, 0x00, true, 0x00, 0, 0x07C0, 0x00, 4, 30, 0},
      {0, 0xEF, true, 0x20, 0, 0, 0x00, 0, 40, 1},
      {0, 0xEF, false, 0x04, 4, 0, 0x0C, 1, 50, 0},
      {1, 0x01, true, 0x02, 2, 0, 0x00, 1, 60, 0},
  };
  for (size_t i = 0; i < 4; i++) {
    const CBootCatalogEntry &e = c.Entries[i];
    EXPECT_EQ(want[i].section, e.Section) << i;
    EXPECT_EQ(want[i].platform, e.Platform) << i;
    EXPECT_EQ(want[i].bootable, e.Bootable) << i;
    EXPECT_EQ(want[i].media, e.MediaType) << i;
    EXPECT_EQ(want[i].emulation, e.Emulation) << i;
    EXPECT_EQ(want[i].segment, e.LoadSegment) << i;
    EXPECT_EQ(want[i].system, e.SystemType) << i;
    EXPECT_EQ(want[i].sectors, e.SectorCount) << i;
    EXPECT_EQ(want[i].block, e.LoadRba) << i;
    EXPECT_EQ(want[i].criteria, e.SelectionCriteria) << i;
  }
}

// The exports' boot entry is the initial entry of this parse under their
// own rules: no checksum, nothing after the initial entry, an unknown
// header or indicator is no entry, unused bytes must be zero, and the size
// is the sector count's (floppies by the whole media byte), never read and
// never cut for an image that starts past the end.
TEST(ElTorito, TheExportsRulesProjectTheWholeCatalog) {
  CatalogEntry def;
  def.loadBlock = 30;
  CatalogEntry uefi = def;
  uefi.sectors = 1;
  uefi.loadBlock = 40;
  CatalogEntry beyond = def;
  beyond.loadBlock = 5000;
  CatalogEntry nibble = def;
  nibble.media = 0x12;
  const std::vector<uint8_t> valid = ValidationEntry(0, "");
  const std::vector<uint8_t> plain = Catalog({valid, BootEntryBytes(def)});
  struct Side {
    FailReason failure;
    size_t entries;
    uint64_t size;  // of the first entry
  };
  const struct Case {
    const char *what;
    std::vector<uint8_t> catalog;
    Side view, exports;
  } cases[] = {
      {"plain", plain, {FailReason::None, 1, 2048}, {FailReason::None, 1, 2048}},
      {"checksum wrong", Catalog({ValidationEntry(0, "", false), BootEntryBytes(def)}),
       {FailReason::BadBootCatalog, 0, 0}, {FailReason::None, 1, 2048}},
      {"header id 2", Patched(plain, 0, 2), {FailReason::BadBootCatalog, 0, 0}, {FailReason::None, 0, 0}},
      {"boot indicator 0x44", Patched(plain, 32, 0x44), {FailReason::BadBootCatalog, 0, 0}, {FailReason::None, 0, 0}},
      {"unused byte", Patched(plain, 32 + 5, 1), {FailReason::None, 1, 2048}, {FailReason::BadBootCatalog, 0, 0}},
      {"selection criteria", Patched(plain, 32 + 12, 1), {FailReason::None, 1, 2048},
       {FailReason::BadBootCatalog, 0, 0}},
      {"a section", Catalog({valid, BootEntryBytes(def), SectionHeader(true, 0xEF, 1), BootEntryBytes(uefi)}),
       {FailReason::None, 2, 2048}, {FailReason::None, 1, 2048}},
      {"FAT boot sector", Catalog({valid, BootEntryBytes(uefi)}), {FailReason::None, 1, 2880 * 512},
       {FailReason::None, 1, 512}},
      {"past the end", Catalog({valid, BootEntryBytes(beyond)}), {FailReason::None, 1, 0},
       {FailReason::None, 1, 2048}},
      {"emulation nibble", Catalog({valid, BootEntryBytes(nibble)}), {FailReason::None, 1, 1474560},
       {FailReason::None, 1, 2048}},
  };
  for (const Case &c : cases) {
    BootImage image;
    image.Put(kCatalogBlock, c.catalog);
    image.Put(40, FatBootSector(512, 2880, 0));
    for (const bool exports : {false, true}) {
      SCOPED_TRACE(std::string(c.what) + (exports ? ", exports" : ", view"));
      const Side &want = exports ? c.exports : c.view;
      CBootCatalog out;
      EXPECT_EQ(want.failure, image.Read(out, kCatalogBlock, exports ? CCatalogRules::Exports() : CCatalogRules()));
      if (want.failure != FailReason::None)
        continue;
      ASSERT_EQ(want.entries, out.Entries.size());
      if (want.entries > 0) {
        EXPECT_EQ(want.size, out.Entries[0].ImageSize);
      }
    }
  }
}

TEST(ElTorito, TheCatalogEndsWhereNoSectionHeaderStands) {
  // Where a section header could stand, a zeroed record or another boot entry ends the catalog
  // without an error. Inside a section, a wrong indicator is damage instead, as the damaged
  // catalogs below show.
  for (const std::vector<uint8_t> &after : {std::vector<uint8_t>(32), BootEntryBytes(CatalogEntry())}) {
    BootImage image;
    image.Put(kCatalogBlock, Catalog({ValidationEntry(0, ""), BootEntryBytes(CatalogEntry()), after}));
    CBootCatalog c;
    ASSERT_EQ(FailReason::None, image.Read(c));
    EXPECT_EQ(1u, c.Entries.size());
  }
}

TEST(ElTorito, ImageSizesByEmulationAndFirstSector) {
  // The image is 1000 blocks; from block 100 on, 900 blocks remain.
  const uint64_t fromBlock100 = 900ull * kBlockBytes;
  typedef CBootCatalogEntry E;
  // Without emulation the larger of the sector count and the FAT total wins: 2880 sectors of 512
  // give 1474560 bytes over a count of 0, but a count of 3000 gives 1536000 over a FAT of 100. A
  // hard disk runs to its partition's end, (63 + 2000) * 512. Floppies have fixed sizes. Each
  // result is then cut to what the image holds from the load block on.
  const struct {
    const char *what;
    uint8_t media;
    uint16_t sectors;
    // The start of the boot image; empty leaves zeros there. The patched FAT sectors lose one mark
    // each, the jump in byte 0 or the signature in byte 511, and either loss sends the reader back
    // to the sector count.
    std::vector<uint8_t> first;
    uint32_t block;
    // After the cut: a FAT of 100000 sectors at block 900 yields the 100 blocks left, and a start
    // at or past block 1000 yields 0.
    uint64_t size;
    // Checked apart from the size because different sources can give the same number: 1474560
    // comes from a FAT in one row and from the floppy type in another. Cutting a size does not
    // change its source.
    E::CSizeSource from;
  } cases[] = {
      {"no emulation", 0, 4, {}, 100, 2048, E::kSectorCount},
      {"FAT recorded as 0 sectors", 0, 0, FatBootSector(512, 2880, 0), 100, 1474560, E::kFatBootSector},
      {"FAT32-sized total, 1 sector", 0, 1, FatBootSector(512, 0, 3000), 100, 1536000, E::kFatBootSector},
      {"FAT of 2048-byte sectors", 0, 1, FatBootSector(2048, 200, 0), 100, 409600, E::kFatBootSector},
      {"FAT past the image's end", 0, 0, FatBootSector(512, 0, 100000), 900, 100 * kBlockBytes,
       E::kFatBootSector},
      {"sector count above the FAT", 0, 3000, FatBootSector(512, 100, 0), 100, 1536000, E::kSectorCount},
      {"not FAT: 1000-byte sectors", 0, 1, FatBootSector(1000, 2880, 0), 100, 512, E::kSectorCount},
      {"not FAT: no jump", 0, 1, Patched(FatBootSector(512, 2880, 0), 0, 0), 100, 512, E::kSectorCount},
      {"not FAT: no signature", 0, 1, Patched(FatBootSector(512, 2880, 0), 511, 0), 100, 512, E::kSectorCount},
      {"hard disk", 4, 1, Mbr(63, 2000), 100, 2063 * 512, E::kPartitionTable},
      {"hard disk, second slot used", 4, 1, Mbr(1, 99, 1), 100, 100 * 512, E::kPartitionTable},
      {"hard disk, partition past the end", 4, 1, Mbr(0, 1000000), 100, fromBlock100, E::kPartitionTable},
      {"hard disk without an MBR", 4, 1, {}, 100, 512, E::kSectorCount},
      {"hard disk, FAT not looked for", 4, 1, FatBootSector(512, 2880, 0), 100, 512, E::kSectorCount},
      {"1.2 MB floppy", 1, 1, {}, 100, 1228800, E::kFloppy},
      {"1.44 MB floppy, FAT not looked for", 2, 1, FatBootSector(512, 100, 0), 100, 1474560, E::kFloppy},
      {"2.88 MB floppy cut at the end", 3, 1, {}, 100, fromBlock100, E::kFloppy},
      {"starting past the end", 0, 4, {}, 5000, 0, E::kSectorCount},
      {"FAT starting past the end", 0, 0, {}, 1000, 0, E::kSectorCount},
  };
  for (const auto &c : cases) {
    // A new image for each row, or the first sector of an earlier row would still stand at block
    // 100.
    BootImage image;
    CatalogEntry e;
    e.media = c.media;
    e.sectors = c.sectors;
    e.loadBlock = c.block;
    image.Put(kCatalogBlock, Catalog({ValidationEntry(0xEF, ""), BootEntryBytes(e)}));
    // The rows that start past the end have no first sector, and Put would throw for their blocks.
    if (!c.first.empty())
      image.Put(c.block, c.first);
    CBootCatalog cat;
    ASSERT_EQ(FailReason::None, image.Read(cat)) << c.what;
    ASSERT_EQ(1u, cat.Entries.size()) << c.what;
    EXPECT_EQ(c.size, cat.Entries[0].ImageSize) << c.what;
    EXPECT_EQ(c.from, cat.Entries[0].SizeFrom) << c.what;
  }
}

TEST(ElTorito, DamagedCatalogsFailWithTheirReason) {
  const std::vector<uint8_t> entry = BootEntryBytes(CatalogEntry());
  std::vector<std::vector<uint8_t>> endless = {ValidationEntry(0, ""), entry};
  // With the two leading records this makes 1026, more than the 1024 that 16 blocks hold. Each
  // header announces another and has no entries. The zeros behind them would end the catalog
  // normally, so the expected failure shows that the reader stops at a limit of its own.
  for (int i = 0; i < 16 * 64; i++)
    endless.push_back(SectionHeader(false, 0, 0));
  const struct {
    const char *what;
    std::vector<uint8_t> catalog;
    // Block 1000 is the first past the image. Block 999 is the last: its zeroed records pass as
    // non-bootable entries until its 64 records are used up, and the 100 announced then run off
    // the end, which is Truncated rather than a bad catalog.
    uint32_t block;
    FailReason reason;
  } cases[] = {
      {"checksum", Catalog({ValidationEntry(0, "X", false), entry}), kCatalogBlock, FailReason::BadBootCatalog},
      {"key byte", Catalog({Patched(ValidationEntry(0, ""), 31, 0xAB), entry}), kCatalogBlock,
       FailReason::BadBootCatalog},
      {"header id", Catalog({Patched(ValidationEntry(0, ""), 0, 2), entry}), kCatalogBlock,
       FailReason::BadBootCatalog},
      {"default entry's indicator", Catalog({ValidationEntry(0, ""), Patched(entry, 0, 0x42)}), kCatalogBlock,
       FailReason::BadBootCatalog},
      {"section entry's indicator",
       Catalog({ValidationEntry(0, ""), entry, SectionHeader(true, 0xEF, 1), Patched(entry, 0, 0x42)}),
       kCatalogBlock, FailReason::BadBootCatalog},
      {"sections without end", Catalog(endless), kCatalogBlock, FailReason::BadBootCatalog},
      {"catalog past the image", Catalog({ValidationEntry(0, ""), entry}), 1000, FailReason::Truncated},
      {"section running past the image",
       Catalog({ValidationEntry(0, ""), entry, SectionHeader(true, 0xEF, 100), entry}), 999,
       FailReason::Truncated},
  };
  for (const auto &c : cases) {
    BootImage image;
    // Nothing can be stored at block 1000; the reader is just pointed there.
    if (c.block < 1000)
      image.Put(c.block, c.catalog);
    CBootCatalog cat;
    EXPECT_EQ(c.reason, image.Read(cat, c.block)) << c.what;
  }
}

// The catalog block from the image's El Torito boot record descriptor.
uint32_t CatalogBlockOf(const RawIso &iso) {
  // Volume descriptors start at block 16, and the bound admits whole blocks only, so the fixed
  // offsets below stay inside the buffer.
  for (size_t block = 16; (block + 1) * kBlockBytes <= iso.bytes.size(); block++) {
    const uint8_t *d = &iso.bytes[block * kBlockBytes];
    // Type 255 terminates the set; a block without the standard identifier is no descriptor at
    // all.
    if (d[0] == 255 || std::memcmp(d + 1, "CD001", 5) != 0)
      break;
    // Bytes 71 to 74 hold the catalog's block, lowest byte first: 19 00 00 00 in hex is block 25.
    // The top byte is cast before the shift because 0x80 and above would not fit a signed int.
    if (d[0] == 0 && std::memcmp(d + 7, "EL TORITO SPECIFICATION", 23) == 0)
      return (uint32_t)d[71] | d[72] << 8 | d[73] << 16 | (uint32_t)d[74] << 24;
  }
  return 0;
}

// These words, like those of EmulationWord, are compared with the stored reports character by
// character, so a new spelling here needs new reports.
const char *PlatformWord(uint8_t platform) {
  switch (platform) {
    case 0: return "BIOS";
    case 1: return "PPC";
    case 2: return "Mac";
    case 0xEF: return "UEFI";
    default: return "?";
  }
}

// The position in the table is the emulation value, 0 to 4; the range is tested before the lookup.
const char *EmulationWord(uint8_t emulation) {
  static const char *const words[] = {"none", "fd1.2", "fd1.4", "fd2.8", "hd"};
  return emulation < 5 ? words[emulation] : "?";
}

// Pads with zeros to the given number of digits, in lower case: 0x7C0 with 4 digits becomes
// 0x07c0.
std::string Hex(unsigned value, int digits) {
  char s[16];
  std::snprintf(s, sizeof s, "0x%0*x", digits, value);
  return s;
}

TEST(ElToritoImages, CatalogsReadAsXorrisoReportsAndExtractsThem) {
  for (const char *name : {"boot-sections-xorriso.iso", "boot-uefi-zero-xorriso.iso", "boot-hd-genisoimage.iso",
                           "boot-floppies-xorriso.iso"}) {
    SCOPED_TRACE(name);
    const RawIso iso = RawIso::Load(TestImagePath(name));
    const CReadImageBytes read = [&iso](UInt32 block, UInt32 offset, UInt32 length, Byte *out) {
      return iso.Read(block, offset, length, out);
    };
    CBootCatalog c;
    ASSERT_EQ(FailReason::None, ReadBootCatalog(CatalogBlockOf(iso), read, iso.bytes.size(), c));
    // A report that cannot be opened gives no lines, and the count check below then fails instead
    // of the loop passing with nothing compared.
    std::ifstream report(TestImagePath(std::string(name) + ".boot"));
    std::vector<std::string> lines;
    for (std::string line; std::getline(report, line);)
      lines.push_back(line);
    ASSERT_EQ(lines.size(), c.Entries.size());
    for (size_t i = 0; i < lines.size(); i++) {
      const CBootCatalogEntry &e = c.Entries[i];
      std::ostringstream got;
      // One tab-separated line per entry, numbered from 1, with fields in the report's order. The
      // byte offset is derived from the load block and widened before multiplying.
      got << i + 1 << '\t' << PlatformWord(e.Platform) << '\t' << (e.Bootable ? 'y' : 'n') << '\t'
          << EmulationWord(e.Emulation) << '\t' << Hex(e.LoadSegment, 4) << '\t' << Hex(e.SystemType, 2) << '\t'
          << e.SectorCount << '\t' << e.LoadRba << '\t' << (uint64_t)e.LoadRba * kBlockBytes << '\t'
          << e.ImageSize;
      EXPECT_EQ(lines[i], got.str());
    }
  }
}

}  // namespace
