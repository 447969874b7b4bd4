// El Torito: the catalog read during the scan, the boot image's size by
// media type and its bytes.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>

#include "support/IsoImageBuilder.h"
#include "support/IsoReaderHarness.h"

using namespace NArchive::NIso;
using namespace iso_test;

namespace {

Node Tree() { return Node::Dir("", {Node::File("README.TXT;1", "boot disc")}); }

// The default boot data is one 2048-byte block, enough for a four-sector entry. The returned Built
// also carries the block numbers of the boot record, catalog and terminator, which the patching
// tests use to find their bytes.
Built Bootable(const BootEntry &entry, const std::string &bootData = std::string(2048, 'L')) {
  Options o;
  o.boot = true;
  o.bootEntry = entry;
  o.bootData = bootData;
  return BuildImage(Tree(), o);
}

// Offsets 0 to 31 fall in the validation entry and 32 to 63 in the initial entry, so 40 is byte 8
// of the latter, the load block. The cast widens the block number before the multiplication.
size_t CatalogByte(const Built &b, size_t offset) { return (size_t)b.catalogLba * kBlock + offset; }

TEST(IsoBoot, ImageSizeByMediaType) {
  const struct {
    uint8_t media;
    uint16_t sectors;
    UInt64 size;
  } cases[] = {
      {0, 4, 2048}, {0, 1, 512}, {1, 1, 1228800}, {2, 1, 1474560}, {3, 1, 2949120}, {4, 20, 10240}, {0x42, 3, 1536},
  };
  // Types 0 and 4 take the recorded count of 512-byte sectors, so 20 gives 10240. Types 1 to 3
  // have a fixed floppy size whatever the count says. 0x42 must not be masked to type 2: it counts
  // sectors, 3 * 512 = 1536.
  for (const auto &c : cases) {
    // Enough bytes after the load block for every nominal size.
    const Built built = Bootable(Boot(c.media, c.sectors), std::string(2949120, 'F'));
    MemoryReader m(built.bytes);
    ASSERT_EQ(S_OK, m.Open());
    ASSERT_EQ(1u, m.reader.BootCatalogEntries.Size());
    EXPECT_EQ(c.media, m.reader.BootCatalogEntries[0].MediaType);
    EXPECT_EQ(c.size, m.reader.GetBootEntryImageSize(0)) << "media " << (int)c.media;
    // One entry was recorded, so index 1 is out of range and gives 0.
    EXPECT_EQ(0u, m.reader.GetBootEntryImageSize(1));
  }
}

TEST(IsoBoot, TheEntryIsDecodedAsRecorded) {
  BootEntry e = Boot(4, 7);
  // An entry marked not bootable is still listed, with its flag false.
  e.indicator = 0x00;
  e.loadSegment = 0x07C0;
  e.systemType = 0x0C;
  const Built built = Bootable(e);
  MemoryReader m(built.bytes);
  ASSERT_EQ(S_OK, m.Open());
  ASSERT_EQ(1u, m.reader.BootCatalogEntries.Size());
  const CBootInitialEntry &entry = m.reader.BootCatalogEntries[0];
  EXPECT_FALSE(entry.Bootable);
  EXPECT_EQ(4, entry.MediaType);
  EXPECT_EQ(0x07C0, entry.LoadSegment);
  EXPECT_EQ(0x0C, entry.SystemType);
  EXPECT_EQ(7, entry.SectorCount);
  // The default boot data fills one block, placed last in the image, so the load block is the
  // block count less one.
  EXPECT_EQ((UInt32)(built.bytes.size() / kBlock - 1), entry.LoadRba);
}

TEST(IsoBoot, TheSizeIsCutAtTheEndOfTheImageAndKeptBeyondIt) {
  // A 1.44 MB entry whose image holds 10 blocks after its load block.
  const Built built = Bootable(Boot(2, 1), std::string(10 * kBlock, 'F'));
  MemoryReader m(built.bytes);
  ASSERT_EQ(S_OK, m.Open());
  // The nominal size is 1474560, but 10 * 2048 = 20480 bytes are left from the load block on.
  EXPECT_EQ(10u * kBlock, m.reader.GetBootEntryImageSize(0));

  // Past the end the nominal size stands, and reading fails.
  Built beyond = Bootable(Boot(2, 1));
  std::vector<uint8_t> &b = beyond.bytes;
  const uint32_t past = (uint32_t)(b.size() / kBlock) + 5;
  // Overwrites the load block of the initial entry. The bytes are copied in host order, which
  // matches the little-endian field on a little-endian host.
  std::memcpy(&b[CatalogByte(beyond, 40)], &past, 4);
  MemoryReader beyondEnd(b);
  ASSERT_EQ(S_OK, beyondEnd.Open());
  EXPECT_EQ(1474560u, beyondEnd.reader.GetBootEntryImageSize(0));
  std::vector<Byte> buffer(1474560);
  UInt64 size = 0;
  // A failed read gives -1, distinct from the 0 returned when there is no entry at all.
  EXPECT_EQ(-1, beyondEnd.reader.ReadBootImage(buffer.data(), size));
}

TEST(IsoBoot, StartOffsetsAreSixtyFourBits) {
  // A load block at 4 GiB of an image 1000 bytes longer: only the start
  // computed in 64 bits leaves 1000 bytes.
  Built built = Bootable(Boot(2, 1));
  // 2097152 * 2048 is exactly 2^32. In 32 bits the start would wrap to 0, and the full 1474560
  // would seem to fit.
  const uint32_t at4GiB = 2097152;
  std::memcpy(&built.bytes[CatalogByte(built, 40)], &at4GiB, 4);
  MemoryReader m(built.bytes);
  ASSERT_EQ(S_OK, m.Open());
  // Changing the size after the open stands in for a 4 GiB image, since the size query works from
  // this field and the entry.
  m.reader.ImageSize = (4ull << 30) + 1000;
  EXPECT_EQ(1000u, m.reader.GetBootEntryImageSize(0));
  // The image now ends 1000 bytes before the load block, so the nominal size stands, as for any
  // start past the end.
  m.reader.ImageSize = (4ull << 30) - 1000;
  EXPECT_EQ(1474560u, m.reader.GetBootEntryImageSize(0));
}

TEST(IsoBoot, ReadBootImageCopiesTheImageOrOnlyReportsItsSize) {
  std::string data(2048, 0);
  // The pattern repeats only every 256 bytes, so a read that starts a few bytes or one 512-byte
  // sector short of the block's start would not go unnoticed unless the neighbouring bytes matched
  // too.
  for (size_t i = 0; i < data.size(); i++)
    data[i] = (char)(i * 7 + 3);
  const Built built = Bootable(Boot(0, 4), data);
  MemoryReader m(built.bytes);
  ASSERT_EQ(S_OK, m.Open());

  UInt64 size = 0;
  // A null buffer asks for the size alone, so a caller can allocate before the real read.
  EXPECT_EQ(2048, m.reader.ReadBootImage(nullptr, size));
  EXPECT_EQ(2048u, size);

  // The 16 spare bytes keep their filler unless the copy runs past the reported size.
  std::vector<Byte> buffer(2048 + 16, 0xA5);
  size = 0;
  EXPECT_EQ(2048, m.reader.ReadBootImage(buffer.data(), size));
  EXPECT_EQ(0, std::memcmp(buffer.data(), data.data(), 2048));
  EXPECT_EQ(0xA5, buffer[2048]);
  // Again, wherever the stream was left.
  UInt64 ignored = 0;
  // ReadBootImage has to seek for itself; a read from here would find no data.
  m.reader.Stream->Seek(0, NPlatform::kFileEnd, &ignored);
  std::vector<Byte> again(2048);
  EXPECT_EQ(2048, m.reader.ReadBootImage(again.data(), size));
  EXPECT_EQ(0, std::memcmp(again.data(), data.data(), 2048));
}

// Catalog contents that yield no entry while the boot record stays seen.
TEST(IsoBoot, CatalogsWithoutAnEntry) {
  struct Case {
    const char *what;
    std::function<void(std::vector<uint8_t> &, const Built &)> patch;
  } cases[] = {
      {"another boot system",
       [](std::vector<uint8_t> &b, const Built &x) { b[(size_t)x.bootRecordLba * kBlock + 7] = 'X'; }},
      {"El Torito id followed by a non-zero byte",
       [](std::vector<uint8_t> &b, const Built &x) { b[(size_t)x.bootRecordLba * kBlock + 7 + 31] = ' '; }},
      {"header id 2", [](std::vector<uint8_t> &b, const Built &x) { b[CatalogByte(x, 0)] = 2; }},
      {"boot indicator 0x44", [](std::vector<uint8_t> &b, const Built &x) { b[CatalogByte(x, 32)] = 0x44; }},
  };
  // Bytes 7 to 38 of the boot record hold the boot system id, so both its first and its last byte
  // matter. Header id 2 and indicator 0x44 sit in the catalog itself. All four leave the image
  // readable, just without boot entries.
  for (const Case &c : cases) {
    Built built = Bootable(Boot(0, 4));
    c.patch(built.bytes, built);
    MemoryReader m(built.bytes);
    ASSERT_EQ(S_OK, m.Open()) << c.what;
    EXPECT_TRUE(m.reader.BootRecordSeen) << c.what;
    EXPECT_TRUE(m.reader.BootCatalogEntries.IsEmpty()) << c.what;
    EXPECT_EQ(0u, m.reader.GetBootEntryImageSize(0)) << c.what;
    // The odd start value shows that a call returning 0 leaves the size untouched.
    UInt64 size = 12345;
    EXPECT_EQ(0, m.reader.ReadBootImage(nullptr, size)) << c.what;
    EXPECT_EQ(12345u, size) << c.what;
  }
}

// Malformed catalogs make the whole image fail to open.
TEST(IsoBoot, MalformedCatalogsRefuseTheImage) {
  struct Case {
    const char *what;
    std::function<void(std::vector<uint8_t> &, const Built &)> patch;
    FailReason reason;
  } cases[] = {
      {"key bytes 0x55 0xAB", [](std::vector<uint8_t> &b, const Built &x) { b[CatalogByte(x, 31)] = 0xAB; },
       FailReason::BadBootCatalog},
      {"key byte 0x54", [](std::vector<uint8_t> &b, const Built &x) { b[CatalogByte(x, 30)] = 0x54; },
       FailReason::BadBootCatalog},
      {"reserved word", [](std::vector<uint8_t> &b, const Built &x) { b[CatalogByte(x, 3)] = 1; },
       FailReason::BadBootCatalog},
      {"unused byte 37", [](std::vector<uint8_t> &b, const Built &x) { b[CatalogByte(x, 37)] = 1; },
       FailReason::BadBootCatalog},
      {"unused byte 44", [](std::vector<uint8_t> &b, const Built &x) { b[CatalogByte(x, 44)] = 1; },
       FailReason::BadBootCatalog},
      {"catalog beyond the image",
       [](std::vector<uint8_t> &b, const Built &x) { b[(size_t)x.bootRecordLba * kBlock + 73] = 0x10; },
       FailReason::Truncated},
  };
  // Bytes 30 and 31 are the key 0x55 0xAA, and 37 and 44 are unused bytes of the initial entry.
  // Byte 73 is the third byte of the little-endian catalog block number, so 0x10 there means at
  // least 1048576 blocks, far past the end.
  for (const Case &c : cases) {
    Built built = Bootable(Boot(0, 4));
    c.patch(built.bytes, built);
    MemoryReader m(built.bytes);
    EXPECT_EQ(S_FALSE, m.Open()) << c.what;
    EXPECT_STREQ(FailReasonText(c.reason), FailReasonText(m.reader.Failure)) << c.what;
    // Unlike a catalog that merely yields no entry, a refused image does not keep the flag set.
    EXPECT_FALSE(m.reader.BootRecordSeen) << c.what;
  }
}

TEST(IsoBoot, ChecksumAndIdStringAreNotTested) {
  Built built = Bootable(Boot(0, 4));
  // Flips a checksum byte, then changes the platform id and a byte of the id string. The key bytes
  // and the reserved word stay valid, as those are tested.
  built.bytes[CatalogByte(built, 28)] ^= 0xFF;
  built.bytes[CatalogByte(built, 1)] = 0xEF;
  built.bytes[CatalogByte(built, 10)] = 0xFF;
  MemoryReader m(built.bytes);
  ASSERT_EQ(S_OK, m.Open());
  EXPECT_EQ(1u, m.reader.BootCatalogEntries.Size());
}

TEST(IsoBoot, TheLastBootRecordDescriptorIsUsed) {
  // A second boot record, for another system, where the terminator stood.
  Built built = Bootable(Boot(0, 4));
  std::vector<uint8_t> &b = built.bytes;
  const size_t term = (size_t)built.terminatorLba * kBlock;
  // The terminator has to move on before the boot record is copied over its block; the other order
  // would duplicate the boot record and lose the terminator.
  std::memmove(&b[term + kBlock], &b[term], kBlock);
  std::memmove(&b[term], &b[(size_t)built.bootRecordLba * kBlock], kBlock);
  b[term + 7] = 'Y';
  // The terminator takes the catalog's block, which is not read any more.
  MemoryReader m(b);
  ASSERT_EQ(S_OK, m.Open());
  EXPECT_TRUE(m.reader.BootRecordSeen);
  // This check tells the two records apart: the first one still holds its own id, while only the
  // copy begins with Y.
  EXPECT_EQ('Y', m.reader.BootRecord.BootSystemId[0]);
  EXPECT_TRUE(m.reader.BootCatalogEntries.IsEmpty());
}

}  // namespace
