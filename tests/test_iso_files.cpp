// The ISO adapter's file side through the exports: size, seeking, reading,
// file dates, the volume descriptor copy and the boot image.
#include <gtest/gtest.h>

#include <climits>
#include <cstddef>
#include <cstring>
#include <functional>

#include "exports/iso/IsoAdapter.h"
#include "exports/Handles.h"
#include "support/IsoExportImage.h"

using namespace iso_test;

namespace {

// 2010-06-15 12:30:45 UTC in 100-nanosecond ticks since 1601.
const uint64_t kJune2010 = 129210786450000000ull;

// The high half is widened before the shift, because shifting a 32-bit value by 32 is undefined.
uint64_t Ticks(const _FILETIME &t) { return (uint64_t)t.dwHighDateTime << 32 | t.dwLowDateTime; }

// Repeatable filler: the same size and seed give the same bytes, so tests recompute the expected
// content instead of keeping it. A shorter pattern with the same seed is a prefix of a longer one.
std::string Pattern(size_t size, unsigned seed) {
  std::string s(size, 0);
  uint32_t x = seed * 2654435761u + 1;
  for (size_t i = 0; i < size; i++) {
    x = x * 1103515245u + 12345u;
    // Takes bits 16 to 23 of the state, since the low bits of such a generator repeat after short
    // periods.
    s[i] = (char)(x >> 16);
  }
  return s;
}

// 5243003 bytes: more than one read may return, and the odd 123 bytes leave the last block partly
// filled.
const size_t kLargeSize = (5u << 20) + 123;

Node FilesTree() {
  Node dated = Node::File("DATED.TXT;1", "d");
  // The year counts from 1900 and the last number is the offset in quarter hours, so this is 2010
  // at GMT+1.
  dated.date = RecordDate{110, 6, 15, 12, 30, 45, 4};
  Node undated = Node::File("UNDATED.TXT;1", "u");
  // All zeros stand for no recorded date, which the date test expects as 0 ticks.
  undated.date = RecordDate{0, 0, 0, 0, 0, 0, 0};
  return Node::Dir("", {Node::File("HUNDRED.BIN;1", Pattern(100, 1)), Node::File("EMPTY.BIN;1", ""),
                        Node::File("LARGE.BIN;1", Pattern(kLargeSize, 2)), dated, undated});
}

// The tests share one image, built once because the large file makes it costly. They must not
// change it; each opens its own handles, which carry their own read positions.
class IsoFiles : public testing::Test {
 protected:
  static void SetUpTestSuite() { iso_ = new ExportImage(BuildImage(FilesTree()).bytes, "files"); }
  static void TearDownTestSuite() {
    delete iso_;
    iso_ = nullptr;
  }
  // Looks the name up from the root directory. The caller closes the handle.
  dvd_file_t *Open(const char *name) { return dvd_image_OpenFile(iso_->root, name); }
  static ExportImage *iso_;
};
ExportImage *IsoFiles::iso_ = nullptr;

// The steps run in order on one handle, so those with origin 1 depend on the position left by the
// step before.
TEST_F(IsoFiles, SeekClampsToTheFile) {
  ASSERT_NE(nullptr, iso_->root);
  dvd_file_t *file = Open("HUNDRED.BIN");
  ASSERT_NE(nullptr, file);
  EXPECT_EQ(100, dvd_image_GetFileSize(file));
  // Origin 1 counts from the current position, 2 from the end, and other values, such as 7 and -1,
  // from the start. After {5, 7} leaves 5, {20, 1} gives 25 and {-100, 1} stops at 0. The
  // LLONG_MAX and LLONG_MIN rows would overflow if the offset were simply added: from 97,
  // LLONG_MAX must still give 100.
  const struct {
    long long offset;
    int origin;
    long long result;
  } steps[] = {
      {-10, 2, 90}, {10, 2, 100},       {-1, 0, 0},         {5, 7, 5},          {20, 1, 25},       {-100, 1, 0},
      {150, 0, 100}, {-3, 1, 97},       {LLONG_MAX, 1, 100}, {LLONG_MIN, 1, 0}, {LLONG_MAX, 2, 100}, {LLONG_MIN, 2, 0},
      {42, -1, 42}, {LLONG_MIN, 0, 0},  {100, 0, 100},
  };
  for (const auto &s : steps)
    EXPECT_EQ(s.result, dvd_image_Seek(file, s.offset, s.origin)) << s.offset << " from " << s.origin;
  dvd_image_CloseFile(file);
}

TEST_F(IsoFiles, ReadsStopAtTheEndOfTheFile) {
  dvd_file_t *file = Open("HUNDRED.BIN;1");
  ASSERT_NE(nullptr, file);
  const std::string expected = Pattern(100, 1);
  char buffer[200];
  EXPECT_EQ(30, dvd_image_ReadFile(file, buffer, 30));
  EXPECT_EQ(0, std::memcmp(buffer, expected.data(), 30));
  EXPECT_EQ(0, dvd_image_ReadFile(file, buffer, 0));
  EXPECT_EQ(0, dvd_image_ReadFile(file, buffer, -5));
  // Neither the zero nor the negative count moved the position past the first 30 bytes.
  EXPECT_EQ(30, file->position);
  dvd_image_Seek(file, 90, 0);
  // The marker shows at buffer[10] that a short read leaves the rest of the buffer alone.
  std::memset(buffer, 0x7E, sizeof buffer);
  EXPECT_EQ(10, dvd_image_ReadFile(file, buffer, 100));
  EXPECT_EQ(0, std::memcmp(buffer, expected.data() + 90, 10));
  EXPECT_EQ(0x7E, buffer[10]);
  EXPECT_EQ(100, file->position);
  EXPECT_EQ(0, dvd_image_ReadFile(file, buffer, 100));
  // Seeking by 0 from the current position is the way to ask for it through the exports.
  EXPECT_EQ(100, dvd_image_Seek(file, 0, 1));
  dvd_image_CloseFile(file);

  // An empty file still opens to a valid handle; its end is its start, so a seek to 5 is clamped
  // to 0.
  dvd_file_t *empty = Open("EMPTY.BIN");
  ASSERT_NE(nullptr, empty);
  EXPECT_EQ(0, dvd_image_GetFileSize(empty));
  EXPECT_EQ(0, dvd_image_ReadFile(empty, buffer, 100));
  EXPECT_EQ(0, dvd_image_Seek(empty, 5, 0));
  dvd_image_CloseFile(empty);
}

TEST_F(IsoFiles, OneReadReturnsAtMostFourMebibytes) {
  dvd_file_t *file = Open("LARGE.BIN");
  ASSERT_NE(nullptr, file);
  EXPECT_EQ((long long)kLargeSize, dvd_image_GetFileSize(file));
  // Larger than the whole file, so only the cap on a single read can shorten the first one.
  std::vector<char> buffer(10 << 20);
  const int first = dvd_image_ReadFile(file, buffer.data(), (int)buffer.size());
  EXPECT_GT(first, 0);
  // Only an upper bound is required, so callers have to loop on the returned count. The rest of
  // the file is compared below from wherever this read stopped.
  EXPECT_LE(first, 4 << 20);
  const std::string expected = Pattern(kLargeSize, 2);
  EXPECT_EQ(0, std::memcmp(buffer.data(), expected.data(), (size_t)first));
  EXPECT_EQ(expected.substr((size_t)first), ReadToEnd(file));
  dvd_image_CloseFile(file);
}

// The handles draw on one image, so each read has to start from its own handle's position, not
// from where the last access left the stream.
TEST_F(IsoFiles, HandlesReadIndependentlyAndInterleaveWithTheBootImage) {
  dvd_file_t *a = Open("LARGE.BIN");
  dvd_file_t *b = Open("LARGE.BIN");
  ASSERT_NE(nullptr, a);
  ASSERT_NE(nullptr, b);
  const std::string expected = Pattern(kLargeSize, 2);
  char x[4096], y[4096];
  dvd_image_Seek(b, 1000000, 0);
  for (int i = 0; i < 3; i++) {
    ASSERT_EQ(4096, dvd_image_ReadFile(a, x, 4096));
    ASSERT_EQ(4096, dvd_image_ReadFile(b, y, 4096));
    // The answer is not checked; the call sits between two rounds of reads so that a stream it
    // moved would show in the next round.
    dvd_image_GetBootImageSize(iso_->image);
    EXPECT_EQ(0, std::memcmp(x, expected.data() + 4096 * i, 4096));
    EXPECT_EQ(0, std::memcmp(y, expected.data() + 1000000 + 4096 * i, 4096));
  }
  dvd_image_CloseFile(a);
  dvd_image_CloseFile(b);
}

// The recorded time is local and the offset is subtracted: 12:30:45 at GMT+1 is 11:30:45 UTC,
// which is 3600 s or 36000000000 ticks earlier.
TEST_F(IsoFiles, FileDatesAreUtcAtTheRecordedOffset) {
  const struct {
    const char *name;
    uint64_t ticks;
  } cases[] = {
      {"HUNDRED.BIN", kJune2010},
      {"DATED.TXT", kJune2010 - 36000000000ull},  // recorded at GMT+1
      {"UNDATED.TXT", 0},
  };
  for (const auto &c : cases) {
    dvd_file_t *file = Open(c.name);
    ASSERT_NE(nullptr, file) << c.name;
    EXPECT_EQ(c.ticks, Ticks(dvd_image_GetFileDate(file))) << c.name;
    dvd_image_CloseFile(file);
  }
}

TEST(IsoFileReads, AnExtentBeyondTheImageReadsNothing) {
  Built built = BuildImage(Node::Dir("", {Node::File("GONE.BIN;1", "0123456789")}));
  // The extent location starts at byte 2 of a directory record. Both halves are patched, because a
  // mismatch would be refused as a bad field before the read is reached.
  PatchBoth32(built.bytes, built.recordOffset.at("GONE.BIN;1") + 2, 1000000);
  ExportImage iso(built.bytes, "gone");
  ASSERT_NE(nullptr, iso.root);
  dvd_file_t *file = dvd_image_OpenFile(iso.root, "GONE.BIN");
  // Opening succeeds although the extent lies outside the image; the bad location shows only as a
  // read of 0 bytes that leaves the position at 0.
  ASSERT_NE(nullptr, file);
  char buffer[10];
  EXPECT_EQ(0, dvd_image_ReadFile(file, buffer, 10));
  EXPECT_EQ(0, file->position);
  dvd_image_CloseFile(file);
}

// The primary descriptor with a distinct value in every field.
struct DescriptorImage {
  Built built;
  // Byte offset of the descriptor within built.bytes, not a block number.
  size_t primary;
};

DescriptorImage WithDistinctFields(bool joliet) {
  Options o;
  o.joliet = joliet;
  DescriptorImage d{BuildImage(FilesTree(), o), 0};
  d.primary = (size_t)d.built.primaryLba * kBlock;
  // Points into the vector, so it is valid only as long as the bytes are not reallocated.
  uint8_t *p = &d.built.bytes[d.primary];
  p[7] = 0x5C;
  // Each byte depends on its own offset: '!' + offset % 90 runs from 33 to 122, so it is printable
  // and never zero. Offset 8 gets 41, offset 9 gets 42, and a field copied one byte off no longer
  // matches.
  const struct {
    size_t offset, width;
  } texts[] = {{8, 32}, {40, 32}, {190, 128}, {318, 128}, {446, 128}, {574, 128}, {702, 37}, {739, 37}, {776, 37},
               {883, 512}};
  for (const auto &t : texts)
    for (size_t i = 0; i < t.width; i++)
      p[t.offset + i] = (uint8_t)('!' + (t.offset + i) % 90);
  PatchBoth32(d.built.bytes, d.primary + 80, 0x00123456);
  PatchBoth16(d.built.bytes, d.primary + 120, 0x0102);
  PatchBoth16(d.built.bytes, d.primary + 124, 0x0203);
  PatchBoth32(d.built.bytes, d.primary + 132, 0x0A0B0C0D);
  // Four locations of four bytes each. The first two are read as little-endian, the last two as
  // big-endian.
  const uint8_t paths[16] = {0x11, 0x12, 0x13, 0x14, 0x21, 0x22, 0x23, 0x24,
                             0x31, 0x32, 0x33, 0x34, 0x41, 0x42, 0x43, 0x44};
  std::memcpy(p + 140, paths, 16);
  // The dates lie 17 bytes apart. Only their 16 digits are replaced, and the offset byte after
  // each keeps the builder's value.
  std::memcpy(p + 813, "2010061512304500", 16);
  std::memcpy(p + 830, "2011010100000000", 16);
  std::memcpy(p + 847, "2030123123595999", 16);
  std::memcpy(p + 864, "2010061500000000", 16);
  p[881] = 0x01;
  return d;
}

// Assembled byte by byte, so it works at any alignment and host byte order. The top byte is cast
// first because shifting it by 24 as an int could reach the sign bit.
uint32_t Le32At(const unsigned char *p) { return (uint32_t)p[0] | p[1] << 8 | p[2] << 16 | (uint32_t)p[3] << 24; }
uint64_t Le64At(const unsigned char *p) { return (uint64_t)Le32At(p + 4) << 32 | Le32At(p); }

// Runs with and without a Joliet descriptor, since the record must come from the primary one in
// both cases.
TEST(IsoVolumeDescriptor, EveryFieldSitsAtItsOffset) {
  for (bool joliet : {false, true}) {
    SCOPED_TRACE(joliet ? "Joliet image" : "primary only");
    const DescriptorImage d = WithDistinctFields(joliet);
    ExportImage iso(d.built.bytes, "descriptor");
    ASSERT_NE(nullptr, iso.image);
    const uint8_t *p = &d.built.bytes[d.primary];
    unsigned char record[sizeof(ISOVolumeDiscriptor)];
    // A non-zero fill, so that a byte the call never writes fails the zero check at the end.
    std::memset(record, 0xA5, sizeof record);
    ASSERT_EQ(1, dvd_image_GetVolumeDescriptor(iso.image, reinterpret_cast<ISOVolumeDiscriptor *>(record)));
    // Marks the record bytes that some field accounts for; whatever stays unmarked, gaps between
    // fields included, must be zero.
    std::vector<bool> covered(sizeof record, false);
    // Record offset, descriptor offset, width: copied byte for byte (the
    // numbers as their little-endian halves).
    const struct {
      size_t at, from, width;
    } copies[] = {{0, 7, 1},      {1, 8, 32},     {37, 40, 32},   {76, 80, 4},    {116, 120, 2},  {118, 124, 2},
                  {120, 128, 2},  {124, 132, 4},  {128, 140, 4},  {132, 144, 4},  {144, 190, 128}, {276, 318, 128},
                  {408, 446, 128}, {540, 574, 128}, {672, 702, 37}, {712, 739, 37}, {752, 776, 37}, {824, 881, 1},
                  {825, 883, 512}};
    for (const auto &c : copies) {
      EXPECT_EQ(0, std::memcmp(record + c.at, p + c.from, c.width)) << "record offset " << c.at;
      for (size_t i = 0; i < c.width; i++)
        covered[c.at + i] = true;
    }
    // The M path tables are big-endian on the disc.
    EXPECT_EQ(0x31323334u, Le32At(record + 136));
    EXPECT_EQ(0x41424344u, Le32At(record + 140));
    // Hundredths are dropped: the third date ends in 59.99 seconds, but its ticks stop at 23:59:59
    // exactly.
    const struct {
      size_t at;
      uint64_t ticks;
    } dates[] = {{792, kJune2010},
                 {800, 129383136000000000ull},
                 {808, 135694655990000000ull},
                 {816, 129210336000000000ull}};
    for (const auto &date : dates)
      EXPECT_EQ(date.ticks, Le64At(record + date.at)) << "date at " << date.at;
    // Each entry covers eight bytes: 136 spans the two path table numbers at 136 and 140, the
    // others one date each.
    for (size_t at : {136, 792, 800, 808, 816})
      for (size_t i = 0; i < 8; i++)
        covered[at + i] = true;
    // Everything else, the escape sequences and the Joliet flag included,
    // is zero.
    for (size_t i = 0; i < sizeof record; i++)
      if (!covered[i]) {
        EXPECT_EQ(0, record[i]) << "record offset " << i;
      }
  }
}

// Dates are converted in disc order, and the first failure leaves its own slot and the later ones
// zero. Month 13 in the first date leaves none, an all-'0' third date leaves two, and 31 June in
// the fourth leaves three.
TEST(IsoVolumeDescriptor, DatesStopAtTheFirstThatFails) {
  const struct {
    size_t field;
    const char *digits;
    int good;
  } cases[] = {{813, "2010131512304500", 0}, {847, "0000000000000000", 2}, {864, "2010063100000000", 3}};
  for (const auto &c : cases) {
    DescriptorImage d = WithDistinctFields(false);
    std::memcpy(&d.built.bytes[d.primary + c.field], c.digits, 16);
    ExportImage iso(d.built.bytes, "dates");
    ASSERT_NE(nullptr, iso.image);
    ISOVolumeDiscriptor record;
    // A failing date does not fail the call; the result is still 1.
    ASSERT_EQ(1, dvd_image_GetVolumeDescriptor(iso.image, &record));
    // Listed in the order of the descriptor's date fields, which the comparison with c.good relies
    // on.
    const _FILETIME *slots[] = {&record.CreationTime, &record.ModificationTime, &record.ExpirationTime,
                                &record.EffectiveTime};
    for (int i = 0; i < 4; i++)
      EXPECT_EQ(i < c.good, Ticks(*slots[i]) != 0) << c.digits << " slot " << i;
  }
}

TEST(IsoVolumeDescriptor, NullArgumentsAnswerZero) {
  ExportImage iso(BuildImage(FilesTree()).bytes, "descnull");
  ASSERT_NE(nullptr, iso.image);
  IsoAdapter adapter;
  ISOVolumeDiscriptor record;
  std::memset(&record, 0xA5, sizeof record);
  EXPECT_EQ(0, adapter.GetVolumeDescriptor(nullptr, &record));
  // With a null image the record is left as it was, not cleared.
  EXPECT_EQ(0xA5, record.VolumeFlags);
  EXPECT_EQ(0, adapter.GetVolumeDescriptor(iso.image, nullptr));
  EXPECT_EQ(0, adapter.ClearVolumeDescriptor(nullptr));
  EXPECT_EQ(1, adapter.ClearVolumeDescriptor(&record));
  const ISOVolumeDiscriptor zero = {};
  EXPECT_EQ(0, std::memcmp(&zero, &record, sizeof record));
}

TEST(IsoFileNulls, NullArgumentsGetTheFailureValue) {
  ExportImage iso(BuildImage(FilesTree()).bytes, "filenull");
  ASSERT_NE(nullptr, iso.root);
  IsoAdapter adapter;
  EXPECT_EQ(nullptr, adapter.OpenFile(nullptr, "HUNDRED.BIN"));
  EXPECT_EQ(nullptr, adapter.OpenFile(iso.root, nullptr));
  EXPECT_EQ(0, adapter.GetFileSize(nullptr));
  EXPECT_EQ(0, adapter.Seek(nullptr, 5, 0));
  char buffer[4];
  EXPECT_EQ(0, adapter.ReadFile(nullptr, buffer, 4));
  dvd_file_t *file = adapter.OpenFile(iso.root, "HUNDRED.BIN");
  ASSERT_NE(nullptr, file);
  EXPECT_EQ(0, adapter.ReadFile(file, nullptr, 4));
  // A refused read must not advance the handle.
  EXPECT_EQ(0, file->position);
  adapter.CloseFile(file);
  // Closing null has no result to check; it only has to return.
  adapter.CloseFile(nullptr);
  EXPECT_EQ(0u, Ticks(dvd_image_GetFileDate(nullptr)));
  const NPlatform::FileTime none = adapter.GetFileDate(nullptr);
  EXPECT_EQ(0u, none.dwLowDateTime | none.dwHighDateTime);
  EXPECT_EQ(0, adapter.IsoCanBoot(nullptr));
  EXPECT_EQ(0, adapter.GetBootImageSize(nullptr));
  EXPECT_EQ(0, adapter.GetBootImage(nullptr, reinterpret_cast<unsigned char *>(buffer)));
}

// One image variant and the answers expected from it. The patch, if there is one, edits the
// finished bytes before the image is opened.
struct BootCase {
  const char *what;
  bool boot;
  BootEntry entry;
  std::string data;
  std::function<void(Built &)> patch;
  int canBoot;
  long long size;
  long long result;  // of GetBootImage with a buffer
};

// Turns an offset in the boot catalog into one in the image. The first 32 bytes are the validation
// entry, so the boot entry starts at 32.
size_t CatalogAt(const Built &b, size_t offset) { return (size_t)b.catalogLba * kBlock + offset; }

TEST(IsoBootImage, SizeAndBytesOfTheBootImage) {
  const std::string loader = Pattern(2048, 3), floppy = Pattern(1474560, 4), cut = Pattern(10 * kBlock, 5);
  // Without emulation the size is the sector count times 512, so 4 gives 2048; a floppy type fixes
  // it at 1474560 whatever the count, cut to what the image still holds. Offset 42 is the third
  // byte of the entry's start block, so 0x10 there means 0x100000 blocks. In the last row the size
  // includes the 100 extra bytes, but reading fails because the last block is incomplete.
  const BootCase cases[] = {
      {"no boot record", false, Boot(0, 4), "", nullptr, 0, 0, 0},
      {"no emulation, 4 sectors", true, Boot(0, 4), loader, nullptr, 1, 2048, 2048},
      {"1.44 MB floppy", true, Boot(2, 1), floppy, nullptr, 1, 1474560, 1474560},
      {"floppy cut at the image end", true, Boot(2, 1), cut, nullptr, 1, 10 * kBlock, 10 * kBlock},
      {"another boot system", true, Boot(0, 4), loader,
       [](Built &b) { b.bytes[(size_t)b.bootRecordLba * kBlock + 7] = 'X'; }, 1, 0, 0},
      {"not an entry", true, Boot(0, 4), loader, [](Built &b) { b.bytes[CatalogAt(b, 32)] = 0x01; }, 1, 0, 0},
      {"not bootable", true, Boot(0, 4), loader, [](Built &b) { b.bytes[CatalogAt(b, 32)] = 0x00; }, 1, 2048, 2048},
      {"beyond the image", true, Boot(0, 4), loader,
       [](Built &b) { b.bytes[CatalogAt(b, 42)] = 0x10; }, 1, 2048, -1},
      {"image ends inside its last block", true, Boot(2, 1), cut,
       [](Built &b) { b.bytes.resize(b.bytes.size() + 100, 0); }, 1, 10 * kBlock + 100, -1},
  };
  for (const BootCase &c : cases) {
    SCOPED_TRACE(c.what);
    Options o;
    o.boot = c.boot;
    o.bootEntry = c.entry;
    o.bootData = c.data;
    Built built = BuildImage(FilesTree(), o);
    if (c.patch)
      c.patch(built);
    ExportImage iso(built.bytes, "boot");
    ASSERT_NE(nullptr, iso.image);
    EXPECT_EQ(c.canBoot, dvd_image_IsoCanBoot(iso.image));
    EXPECT_EQ(c.size, dvd_image_GetBootImageSize(iso.image));
    // A null buffer gets 4 in every row, even without a boot record, so this value says nothing
    // about the image.
    EXPECT_EQ(4, dvd_image_GetBootImage(iso.image, nullptr));
    // The 64 spare bytes give the check behind the image a valid index, even when the size is 0.
    std::vector<unsigned char> buffer((size_t)c.size + 64, 0xA5);
    EXPECT_EQ(c.result, dvd_image_GetBootImage(iso.image, buffer.data()));
    if (c.result > 0) {
      EXPECT_EQ(0, std::memcmp(buffer.data(), c.data.data(), (size_t)c.result));
    }
    if (c.result == 0) {
      EXPECT_EQ(0xA5, buffer[0]);
    }
    // Holds for the failing reads too: they may have filled part of the buffer, but nothing past
    // the reported size.
    EXPECT_EQ(0xA5, buffer[(size_t)c.size]);
    // Files still read correctly after the boot image moved the stream.
    dvd_file_t *file = dvd_image_OpenFile(iso.root, "HUNDRED.BIN");
    ASSERT_NE(nullptr, file);
    EXPECT_EQ(Pattern(100, 1), ReadToEnd(file));
    dvd_image_CloseFile(file);
  }
}

}  // namespace
