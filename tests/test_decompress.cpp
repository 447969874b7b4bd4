// Compressed images served as the bytes they hold: the compressors' own
// files and CSO/ZSO ones from the test builder, read at random and from
// many threads against the plain image; every kind of broken file refused
// with a reason, or failing the read that meets the break.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <fstream>
#include <random>
#include <thread>

#include "source/CheckpointedImage.h"
#include "source/Decompress.h"
#include "support/CsoBuilder.h"
#include "support/DiscDrive.h"
#include "support/TestPaths.h"

namespace {

using source::ImageSource;

// A path that does not open gives an empty vector, not an error: the iterator over a failed stream
// is at its end from the start.
std::vector<uint8_t> ReadBytes(const std::string &path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The file is read on the first call only. C++ guards the initialisation of a local static, so the
// threads that reach this through CompareReads at the same moment share one copy.
const std::vector<uint8_t> &Plain() {
  static const std::vector<uint8_t> bytes = ReadBytes(TestImagePath("compressed-plain.iso"));
  return bytes;
}

// A source over bytes this test keeps alive for the whole run.
std::shared_ptr<const ImageSource> Hold(std::vector<uint8_t> bytes) {
  // Each buffer is its own heap object, so when this vector grows only the pointers move and the
  // addresses given to earlier sources stay good. There is no lock: the tests call this before
  // they start any threads.
  static std::vector<std::unique_ptr<std::vector<uint8_t>>> kept;
  kept.push_back(std::make_unique<std::vector<uint8_t>>(std::move(bytes)));
  return source::MemorySource(kept.back()->data(), kept.back()->size());
}

std::shared_ptr<const ImageSource> OpenFile(const std::string &name) {
  int error = 0;
  return source::OpenFileSource(TestImagePath(name), &error);
}

// Reads in order and at random offsets, crossing windows and the end,
// each compared with the plain image; "" when all agree.
std::string CompareReads(const ImageSource &image, uint32_t seed, unsigned reads) {
  // The outcome goes back as text instead of through gtest's macros, so that a worker thread can
  // run this and leave the verdict to the test that joins it.
  const std::vector<uint8_t> &plain = Plain();
  if (image.Size() != plain.size())
    return "size " + std::to_string(image.Size()) + ", not " + std::to_string(plain.size());
  // One buffer per call, so threads share only the image and the plain bytes. It must hold the
  // largest read below: 200000 in order, 599999 at random.
  std::vector<uint8_t> buf(600000);
  for (uint64_t at = 0; at < plain.size(); at += 200000) {
    const int64_t n = image.ReadAt(at, buf.data(), 200000);
    // The last step is shorter: an image of 500000 bytes is read at 0, 200000 and 400000, and the
    // last read must return 100000 although 200000 were asked for.
    const size_t want = (size_t)std::min<uint64_t>(200000, plain.size() - at);
    if (n != (int64_t)want || std::memcmp(buf.data(), &plain[at], want) != 0)
      return "in order at " + std::to_string(at) + ": " + source::LastReadFailure(image);
  }
  std::mt19937 rng(seed);
  for (unsigned i = 0; i < reads; i++) {
    // Offsets run up to 99 bytes past the end, so some reads start at or behind it and must return
    // 0, not an error. The seed fixes the whole sequence, so a failure comes back on the next run.
    const uint64_t at = rng() % (plain.size() + 100);
    // About one read in four has a length anywhere from 0 to 599999, to span several windows; the
    // rest are 1 to 5000 bytes. A length of 0 is legal and must return 0.
    const size_t count = rng() % 4 == 0 ? rng() % buf.size() : 1 + rng() % 5000;
    const int64_t n = image.ReadAt(at, buf.data(), count);
    // The end is tested before the subtraction, which is unsigned and would wrap to a huge number
    // for an offset past it.
    const size_t want = at >= plain.size() ? 0 : (size_t)std::min<uint64_t>(count, plain.size() - at);
    if (n != (int64_t)want)
      return "read at " + std::to_string(at) + " gave " + std::to_string(n) + ": " + source::LastReadFailure(image);
    // With nothing wanted the offset may lie past the end, where plain[at] must not be touched.
    if (want && std::memcmp(buf.data(), &plain[at], want) != 0)
      return "bytes differ at " + std::to_string(at);
  }
  return "";
}

struct ToolCase {
  const char *name;
  bool built;  // the format's decoder is in this build
};

// A format whose decoder is left out keeps one row with built false, so its refusal is tested too.
// Rows of the same format beyond that one exist only with the decoder.
const ToolCase kToolCases[] = {
    {"compressed.iso.gz", true},
    {"compressed-members.iso.gz", true},
#ifdef DVD_HAVE_LZMA
    {"compressed.iso.xz", true},
    {"compressed-blocks.iso.xz", true},
    {"compressed-streams.iso.xz", true},
#else
    {"compressed.iso.xz", false},
#endif
#ifdef DVD_HAVE_ZSTD
    {"compressed.iso.zst", true},
    {"compressed-frames.iso.zst", true},
#else
    {"compressed.iso.zst", false},
#endif
#ifdef DVD_HAVE_BZ2
    {"compressed.iso.bz2", true},
    {"compressed-small.iso.bz2", true},
#else
    {"compressed.iso.bz2", false},
#endif
};

class FromTools : public ::testing::TestWithParam<ToolCase> {};

TEST_P(FromTools, ServesThePlainImageByPosition) {
  const ToolCase c = GetParam();
  std::string reason;
  std::vector<std::pair<uint64_t, uint64_t>> steps;
  auto image = source::Decompressed(OpenFile(c.name), &reason,
                                    [&](uint64_t done, uint64_t total) { steps.emplace_back(done, total); });
  // Without the decoder the answer must be null and a reason, not the compressed bytes passed
  // through as if they were an image.
  if (!c.built) {
    ASSERT_EQ(image, nullptr);
    EXPECT_NE(reason.find("not in this build"), std::string::npos) << reason;
    return;
  }
  ASSERT_NE(image, nullptr) << reason;
  EXPECT_EQ(CompareReads(*image, 7, 3000), "");
  // Progress goes forward and ends at the whole file.
  ASSERT_FALSE(steps.empty());
  // Equal neighbours are allowed: progress may report the same position twice but must not go
  // back.
  for (size_t i = 1; i < steps.size(); i++)
    EXPECT_LE(steps[i - 1].first, steps[i].first);
  EXPECT_EQ(steps.back().first, steps.back().second);
}

TEST_P(FromTools, ManyThreadsReadAtOnce) {
  const ToolCase c = GetParam();
  if (!c.built)
    GTEST_SKIP() << "not in this build";
  std::string reason;
  auto image = source::Decompressed(OpenFile(c.name), &reason);
  ASSERT_NE(image, nullptr) << reason;
  std::vector<std::string> results(8);
  std::vector<std::thread> threads;
  // Each thread writes only its own element, and the vector has its full size before the first one
  // starts, so no lock is needed. Seeds 100 to 107 give each thread different offsets on the one
  // shared image.
  for (unsigned t = 0; t < results.size(); t++)
    threads.emplace_back([&, t] { results[t] = CompareReads(*image, 100 + t, 400); });
  // All threads are joined before any result is read; a std::thread destroyed while still joinable
  // would end the program.
  for (std::thread &t : threads)
    t.join();
  for (const std::string &r : results)
    EXPECT_EQ(r, "");
}

TEST_P(FromTools, TheViewOpensItAsItsPlainTwin) {
  const ToolCase c = GetParam();
  if (!c.built)
    GTEST_SKIP() << "not in this build";
  const disc_test::ViewDrive plain = disc_test::DriveViewFile(TestImagePath("compressed-plain.iso"));
  const disc_test::ViewDrive packed = disc_test::DriveViewFile(TestImagePath(c.name));
  ASSERT_TRUE(packed.opened);
  // gtest evaluates the streamed part only when the check fails, so faults[0] is not read from an
  // empty list.
  EXPECT_TRUE(packed.faults.empty()) << packed.faults[0];
  EXPECT_EQ(packed.entries, plain.entries);
  // A whole file through the tree, against what was mastered.
  auto d = disc::Disc::Open(TestImagePath(c.name));
  ASSERT_NE(d, nullptr);
  const disc::Tree *tree = d->DefaultTree();
  ASSERT_NE(tree, nullptr);
  const disc::Entry *noise = tree->Find("noise.bin");
  ASSERT_NE(noise, nullptr);
  // The expected bytes come from the separate source file, not from the plain image, so an error
  // common to reading both images would still show.
  const std::vector<uint8_t> want = ReadBytes(TestImagePath("compressed-src/noise.bin"));
  std::vector<uint8_t> got(want.size());
  ASSERT_EQ(tree->Read(*noise, 0, got.data(), got.size()), (int64_t)want.size());
  EXPECT_TRUE(got == want);
}

INSTANTIATE_TEST_SUITE_P(Files, FromTools, ::testing::ValuesIn(kToolCases),
                         [](const ::testing::TestParamInfo<ToolCase> &i) {
                           std::string s = i.param.name;
                           // gtest takes only letters, digits and underscores in these names:
                           // "compressed-members.iso.gz" becomes "compressed_members_iso_gz". The
                           // cast is needed because isalnum is undefined for a negative char. Two
                           // files must not map to the same name.
                           for (char &ch : s)
                             if (!isalnum((unsigned char)ch))
                               ch = '_';
                           return s;
                         });

struct CsoCase {
  const char *name;
  cso_test::Options options;
};

// The names go to gtest unchanged, so they must be unique and made of letters, digits and
// underscores. The numbers are block size and index shift; with a shift of 5, index entries count
// units of 32 bytes.
const CsoCase kCsoCases[] = {
    {"v1_2048", {cso_test::Kind::CsoV1, 2048, 0}},
    {"v1_2048_shift2", {cso_test::Kind::CsoV1, 2048, 2}},
    {"v1_16384", {cso_test::Kind::CsoV1, 16384, 0}},
    {"v1_131072_shift5", {cso_test::Kind::CsoV1, 131072, 5}},
    {"v2_2048", {cso_test::Kind::CsoV2, 2048, 0}},
    {"v2_4096_shift3", {cso_test::Kind::CsoV2, 4096, 3}},
    {"zso_2048", {cso_test::Kind::Zso, 2048, 0}},
    {"zso_8192_shift1", {cso_test::Kind::Zso, 8192, 1}},
};

class FromBuilder : public ::testing::TestWithParam<CsoCase> {};

TEST_P(FromBuilder, ServesThePlainImageByPosition) {
  const CsoCase c = GetParam();
  std::string reason;
  auto image = source::Decompressed(Hold(cso_test::BuildCso(Plain(), c.options)), &reason);
#ifndef DVD_HAVE_LZ4
  // CSO v1 holds only deflate, so it must still be served without LZ4; the other two kinds must be
  // refused with this reason.
  if (c.options.kind != cso_test::Kind::CsoV1) {
    ASSERT_EQ(image, nullptr);
    EXPECT_NE(reason.find("LZ4 not in this build"), std::string::npos) << reason;
    return;
  }
#endif
  ASSERT_NE(image, nullptr) << reason;
  EXPECT_EQ(CompareReads(*image, 11, 3000), "");
  // The same image then serves six threads, after the serial reads have already used it.
  std::vector<std::string> results(6);
  std::vector<std::thread> threads;
  for (unsigned t = 0; t < results.size(); t++)
    threads.emplace_back([&, t] { results[t] = CompareReads(*image, 200 + t, 300); });
  for (std::thread &t : threads)
    t.join();
  for (const std::string &r : results)
    EXPECT_EQ(r, "");
}

INSTANTIATE_TEST_SUITE_P(Cso, FromBuilder, ::testing::ValuesIn(kCsoCases),
                         [](const ::testing::TestParamInfo<CsoCase> &i) { return std::string(i.param.name); });

TEST(Decompressed, PassesAPlainImageThrough) {
  auto file = OpenFile("compressed-plain.iso");
  std::string reason;
  // Compares the pointers: the very same source must come back, not a wrapper with equal contents.
  EXPECT_EQ(source::Decompressed(file, &reason), file);
}

// How a broken file is met: refused at open, or opened with a read that
// fails where the break lies.
enum class Met { Refused, ReadFails };

// The text in says is looked for in the reason given at open for Refused, and in the image's last
// read failure for ReadFails.
struct Broken {
  std::string name;
  std::vector<uint8_t> bytes;
  Met met;
  std::string says;  // part of the reason
};

// Lowest byte first: 0x7FFFFFF0 is written as F0 FF FF 7F. It overwrites in place and does not
// grow the vector, so at + 4 must not exceed its size.
void PutLe32(std::vector<uint8_t> &b, size_t at, uint32_t v) {
  for (int i = 0; i < 4; i++)
    b[at + i] = (uint8_t)(v >> (8 * i));
}

// Works on a copy, and the min keeps it from ever lengthening the data with zeros.
std::vector<uint8_t> Cut(std::vector<uint8_t> b, size_t size) {
  b.resize(std::min(size, b.size()));
  return b;
}

// XOR with a nonzero value changes the byte whatever it held, where a fixed value might happen to
// be there already. The offset must lie inside the data.
std::vector<uint8_t> Flip(std::vector<uint8_t> b, size_t at) {
  b[at] ^= 0x55;
  return b;
}

std::vector<Broken> BrokenCso() {
  const std::vector<uint8_t> good = cso_test::BuildCso(Plain(), {cso_test::Kind::CsoV1, 2048, 0});
  // Rounded up, so 5000 bytes make 3 blocks. The index starts at 0x18, behind the header, and has
  // one entry more than there are blocks: the last, at 0x18 + 4 * blocks, marks where the data
  // ends.
  const size_t blocks = (Plain().size() + 2047) / 2048;
  std::vector<Broken> cases;
  // Every case starts from a fresh copy of the good file, so changes do not add up from one case
  // to the next.
  auto with = [&](const std::string &name, Met met, const std::string &says, auto change) {
    std::vector<uint8_t> b = good;
    change(b);
    cases.push_back({name, std::move(b), met, says});
  };
  with("CSO header cut", Met::Refused, "cut short", [](std::vector<uint8_t> &b) { b.resize(20); });
  with("CSO block size 0", Met::Refused, "block size", [](std::vector<uint8_t> &b) { PutLe32(b, 0x10, 0); });
  with("CSO block size 3000", Met::Refused, "block size", [](std::vector<uint8_t> &b) { PutLe32(b, 0x10, 3000); });
  with("CSO block size 1 GiB", Met::Refused, "block size",
       [](std::vector<uint8_t> &b) { PutLe32(b, 0x10, 1u << 30); });
  with("CSO version 7", Met::Refused, "version", [](std::vector<uint8_t> &b) { b[0x14] = 7; });
  with("CSO v2 header size 32", Met::Refused, "header size", [](std::vector<uint8_t> &b) {
    b[0x14] = 2;
    PutLe32(b, 0x04, 32);
  });
  with("CSO index shift 40", Met::Refused, "shift", [](std::vector<uint8_t> &b) { b[0x15] = 40; });
  with("CSO of no bytes", Met::Refused, "0 bytes", [](std::vector<uint8_t> &b) { std::fill(&b[8], &b[16], 0); });
  // 2^38 bytes in 2048-byte blocks: an index no file holds, refused
  // before anything is allocated for it.
  with("CSO absurd block count", Met::Refused, "does not fit", [](std::vector<uint8_t> &b) { b[0x0C] = 0x40; });
  // Entry 5 is pointed at offset 36, inside the index itself and so below where entry 4 points.
  with("CSO index out of order", Met::Refused, "out of order",
       [](std::vector<uint8_t> &b) { PutLe32(b, 0x18 + 4 * 5, 0x18 + 4 * 3); });
  with("CSO index into the header", Met::Refused, "header", [](std::vector<uint8_t> &b) { PutLe32(b, 0x18, 4); });
  // Changes the end entry alone. The offsets still rise, so only the file's size can show that it
  // is wrong.
  with("CSO index outside the file", Met::Refused, "outside the file",
       [&](std::vector<uint8_t> &b) { PutLe32(b, 0x18 + 4 * blocks, 0x7FFFFFF0); });
  with("CSO data cut", Met::Refused, "outside the file", [](std::vector<uint8_t> &b) { b.resize(b.size() - 100); });
  with("CSO block not deflate", Met::ReadFails, "deflate", [&](std::vector<uint8_t> &b) {
    // A compressed block with its bytes zeroed: stored blocks of no
    // length there are type-0 deflate blocks whose length check fails.
    for (size_t i = 16; i < blocks; i++) {
      const uint32_t e = b[0x18 + 4 * i] | b[0x19 + 4 * i] << 8 | b[0x1A + 4 * i] << 16 | (uint32_t)b[0x1B + 4 * i] << 24;
      // Three bytes are taken, which leaves out the flag bit in the fourth; the block's end must
      // therefore lie below 16 MiB.
      const uint32_t next = b[0x1C + 4 * i] | b[0x1D + 4 * i] << 8 | b[0x1E + 4 * i] << 16;
      // A set top bit marks a stored block, where any bytes would be accepted. With it clear, and
      // a shift of 0, the entry is the file offset as it stands.
      if (!(e & 0x80000000u)) {
        // 0xFF sets the first three bits deflate reads: a final block of type 3, which is
        // reserved, so decoding stops at once.
        std::fill(b.begin() + e, b.begin() + (next & 0x7FFFFFFF), 0xFF);
        // Leaves only this change, after which the case is added. One damaged block is enough, and
        // the index stays intact so that opening still succeeds.
        return;
      }
    }
  });
  with("CSO compressed block longer than twice its size", Met::ReadFails, "compressed bytes",
       [&](std::vector<uint8_t> &b) {
         // Block 0 runs to where the last block starts, the others between
         // are empty.
         for (size_t i = 1; i + 1 < blocks; i++)
           std::memcpy(&b[0x18 + 4 * i], &b[0x18 + 4 * (blocks - 1)], 4);
         // Clears block 0's stored flag, so that its length is judged by the limit for compressed
         // blocks.
         b[0x1B] &= 0x7F;
       });
  return cases;
}

std::vector<Broken> BrokenStreams() {
  std::vector<Broken> cases;
  const std::vector<uint8_t> gz = ReadBytes(TestImagePath("compressed.iso.gz"));
  cases.push_back({"gzip cut in half", Cut(gz, gz.size() / 2), Met::Refused, "cut short"});
  // The gzip trailer is 8 bytes, the CRC and then the length, so here all of the compressed data
  // is present and only the check values are missing.
  cases.push_back({"gzip without its trailer", Cut(gz, gz.size() - 8), Met::Refused, "cut short"});
  // Six bytes from the end is inside the CRC, which fills the first four of the last eight bytes;
  // the data itself still decodes.
  cases.push_back({"gzip with a wrong CRC", Flip(gz, gz.size() - 6), Met::Refused, "check"});
  // Only the prefix is expected, since the message depends on what the changed byte happened to
  // encode.
  cases.push_back({"gzip with broken data", Flip(gz, gz.size() / 3), Met::Refused, "gzip:"});
  std::vector<uint8_t> trailing = gz;
  trailing.insert(trailing.end(), {'j', 'u', 'n', 'k'});
  cases.push_back({"gzip with bytes after it", trailing, Met::Refused, "after the last member"});
  std::vector<uint8_t> header = gz;
  header[3] = 0xE0;  // reserved flag bits
  cases.push_back({"gzip with reserved flags", header, Met::Refused, "gzip:"});
#ifdef DVD_HAVE_LZMA
  const std::vector<uint8_t> xz = ReadBytes(TestImagePath("compressed-blocks.iso.xz"));
  // The length is rounded down to a multiple of four, 501 to 500 for example, so that the size
  // rule tested by the cut of 1 does not refuse it first.
  cases.push_back({"xz cut in half", Cut(xz, xz.size() / 2 & ~(size_t)3), Met::Refused, "xz:"});
  cases.push_back({"xz cut by 4", Cut(xz, xz.size() - 4), Met::Refused, "xz:"});
  cases.push_back({"xz cut by 1", Cut(xz, xz.size() - 1), Met::Refused, "multiple of four"});
  cases.push_back({"xz footer magic", Flip(xz, xz.size() - 1), Met::Refused, "footer"});
  std::vector<uint8_t> backward = xz;
  // The xz footer is 12 bytes: CRC, index size, flags and magic. The index size therefore starts 8
  // bytes from the end.
  PutLe32(backward, backward.size() - 8, 0x7FFFFFFF);  // index size; its CRC no longer matches
  cases.push_back({"xz index size", backward, Met::Refused, "xz:"});
  cases.push_back({"xz header", Flip(xz, 7), Met::Refused, "header"});
  // The blocks of an image's last 12 MiB are decoded on opening it: here,
  // all of them.
  cases.push_back({"xz block data", Flip(xz, xz.size() / 2), Met::Refused, "xz block"});
  // Before them, damage fails the read that meets it.
  cases.push_back({"xz block data before the tail", Flip(ReadBytes(TestImagePath("compressed-zeros.xz")), 40),
                   Met::ReadFails, "xz block 0:"});
  // Twelve bytes are a whole xz stream header. The 64 in total are a multiple of four, so the
  // refusal has to come from what follows the header.
  std::vector<uint8_t> zeros(64, 0);
  std::copy(xz.begin(), xz.begin() + 12, zeros.begin());
  cases.push_back({"xz header then zeros", zeros, Met::Refused, "xz:"});
#endif
#ifdef DVD_HAVE_ZSTD
  const std::vector<uint8_t> zst = ReadBytes(TestImagePath("compressed-frames.iso.zst"));
  cases.push_back({"zstd cut in half", Cut(zst, zst.size() / 2), Met::Refused, "cut short"});
  cases.push_back({"zstd with broken data", Flip(zst, zst.size() / 3), Met::Refused, "zstd:"});
  std::vector<uint8_t> zjunk = zst;
  zjunk.insert(zjunk.end(), {1, 2, 3, 4, 5, 6, 7, 8});
  cases.push_back({"zstd with bytes after it", zjunk, Met::Refused, "zstd:"});
  std::vector<uint8_t> window = ReadBytes(TestImagePath("compressed.iso.zst"));
  window[4] = 0x00;  // frame header descriptor: no single segment
  // The upper five bits, 31, are the exponent and the lower three, 0, the fraction: 2^(10 + 31)
  // bytes.
  window[5] = 0xF8;  // window descriptor: 2^41 bytes
  cases.push_back({"zstd window of 2 TiB", window, Met::Refused, "zstd:"});
#endif
#ifdef DVD_HAVE_BZ2
  const std::vector<uint8_t> bz = ReadBytes(TestImagePath("compressed-small.iso.bz2"));
  cases.push_back({"bzip2 cut in half", Cut(bz, bz.size() / 2), Met::Refused, "bzip2:"});
  cases.push_back({"bzip2 cut by 1", Cut(bz, bz.size() - 1), Met::Refused, "bzip2:"});
  cases.push_back({"bzip2 with broken data", Flip(bz, bz.size() / 3), Met::Refused, "not valid"});
  // The stream header takes bytes 0 to 3 and the six-byte block magic follows, so byte 5 is the
  // second of the magic.
  cases.push_back({"bzip2 block magic", Flip(bz, 5), Met::Refused, "no block magic"});
  std::vector<uint8_t> bjunk = bz;
  bjunk.insert(bjunk.end(), {'j', 'u', 'n', 'k'});
  cases.push_back({"bzip2 with bytes after it", bjunk, Met::Refused, "after the last stream"});
  cases.push_back({"bzip2 header only", Cut(bz, 4), Met::Refused, "bzip2:"});
#endif
  return cases;
}

void CheckBroken(const Broken &c) {
  // Names the case in every failure below. A failed ASSERT leaves only this function, so the
  // caller's loop goes on to the next case.
  SCOPED_TRACE(c.name);
  std::string reason;
  // The time covers opening and reading together, so a broken file that sends a decoder into very
  // long work fails the limit at the end.
  const auto start = std::chrono::steady_clock::now();
  auto image = source::Decompressed(Hold(c.bytes), &reason);
  if (c.met == Met::Refused) {
    ASSERT_EQ(image, nullptr);
  } else {
    ASSERT_NE(image, nullptr) << reason;
    std::vector<uint8_t> buf(1 << 16);
    bool failed = false;
    // Stops at the first failed read, so the failure text fetched next belongs to that read.
    for (uint64_t at = 0; at < image->Size() && !failed; at += buf.size())
      failed = image->ReadAt(at, buf.data(), buf.size()) < 0;
    ASSERT_TRUE(failed) << "every read succeeded";
    reason = source::LastReadFailure(*image);
  }
  EXPECT_NE(reason.find(c.says), std::string::npos) << reason;
  EXPECT_EQ(reason.find('\n'), std::string::npos) << reason;
  EXPECT_LT(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(), 20.0);
}

TEST(BrokenFiles, CsoAndZsoAreRefusedOrFailTheirRead) {
  for (const Broken &c : BrokenCso())
    CheckBroken(c);
}

TEST(BrokenFiles, StreamsAreRefusedOrFailTheirRead) {
  for (const Broken &c : BrokenStreams())
    CheckBroken(c);
}

TEST(BrokenFiles, TheViewSaysWhyItRefusesOne) {
  const std::string dir = MakeTempDir("compressed");
  const std::string path = dir + "/cut.iso.gz";
  const std::vector<uint8_t> gz = ReadBytes(TestImagePath("compressed.iso.gz"));
  // The temporary stream is closed at the end of this statement, so the half file is complete on
  // disk before it is opened below.
  std::ofstream(path, std::ios::binary).write((const char *)gz.data(), (std::streamsize)gz.size() / 2);
  disc::OpenResult result;
  EXPECT_EQ(disc::Disc::Open(path, &result), nullptr);
  EXPECT_EQ(result.status, disc::OpenResult::Refused);
  EXPECT_EQ(result.message, "gzip: the compressed data is cut short");
}

TEST(BrokenFiles, AFileReadThatMeetsDamageSaysWhere) {
  // A stored block of noise.bin marked compressed: its bytes are no deflate
  // data.
  auto plain = disc::Disc::Open(TestImagePath("compressed-plain.iso"));
  ASSERT_NE(plain, nullptr);
  const disc::Entry *entry = plain->DefaultTree()->Find("noise.bin");
  ASSERT_NE(entry, nullptr);
  uint64_t at = 0;
  ASSERT_TRUE(plain->DefaultTree()->ImageRun(*entry, &at));
  std::vector<uint8_t> cso = cso_test::BuildCso(Plain(), {cso_test::Kind::CsoV1, 2048, 0});
  // Byte 3 of a little-endian entry holds the stored flag. For a file at 1048576 the block is 512
  // + 10 = 522, its entry is at 24 + 2088 = 2112 and the byte changed is 2115. The file must reach
  // past its tenth block, and that block must be stored, or nothing changes.
  cso[0x18 + 4 * (at / 2048 + 10) + 3] &= 0x7F;
  const std::string path = MakeTempDir("compressed") + "/damaged.cso";
  std::ofstream(path, std::ios::binary).write((const char *)cso.data(), (std::streamsize)cso.size());
  auto d = disc::Disc::Open(path);
  // Opening must still succeed, since the damage lies in file data and not in the header, index or
  // tree.
  ASSERT_NE(d, nullptr);
  const disc::Tree *tree = d->DefaultTree();
  ASSERT_NE(tree, nullptr);
  const disc::Entry *noise = tree->Find("noise.bin");
  ASSERT_NE(noise, nullptr);
  std::vector<uint8_t> buf(noise->size);
  std::string reason;
  // The ten blocks before the damage are good, yet the read must give -1 and not a short count.
  EXPECT_EQ(tree->Read(*noise, 0, buf.data(), buf.size(), &reason), -1);
  EXPECT_NE(reason.find("CSO block " + std::to_string(at / 2048 + 10)), std::string::npos) << reason;
}

// However long the stream, the checkpoints stay within their count and
// keep covering it evenly.
TEST(Checkpoints, StayWithinTheirCount) {
  source::CheckpointList<uint64_t> list(1000, 16);
  // Each point stores its own position, so the checks below can read the positions straight from
  // the list.
  for (uint64_t at = 0; at < 10000000; at += 7)
    if (list.Due(at))
      list.Add(at, at);
  const std::vector<uint64_t> &points = list.Points();
  ASSERT_LE(points.size(), 16u);
  // Making room must not strip the list bare: at least half of the allowed points have to remain.
  ASSERT_GE(points.size(), 8u);
  EXPECT_EQ(points[0], 0u);
  for (size_t i = 1; i < points.size(); i++)
    EXPECT_LT(points[i - 1], points[i]);
  // The last point must lie in the second half of the stream, so a list that fills up early and
  // then stops adding fails here.
  EXPECT_GT(points.back(), 10000000u / 2);
}

}  // namespace
