// zisofs: random access into files made here block by block, by mkzftree
// and by xorriso's zisofs filter, and damaged pointer tables.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <random>
#include <thread>

#include "Iso/RockRidge.h"
#include "disc/Zisofs.h"
#include "support/IsoRecordWalk.h"
#include "support/TestPaths.h"
#include "support/ZisofsBuilder.h"

using namespace disc;
using namespace iso_test;

namespace {

// The seed fixes the whole sequence, so a failing case repeats exactly. Pieces are added until
// there is enough and the last is cut at size; size 0 gives an empty string.
std::string Sample(size_t size, unsigned seed) {
  // Runs of text, zeros and noise, so that blocks deflate differently.
  std::mt19937 rng(seed);
  std::string s;
  while (s.size() < size) {
    switch (rng() % 3) {
      case 0: s += "a line of text that repeats " + std::to_string(s.size()) + "\n"; break;
      case 1: s.append(rng() % 5000, '\0'); break;
      default:
        for (int i = 0; i < 300; i++)
          s += (char)rng();
    }
  }
  s.resize(size);
  return s;
}

// Stands in for the file as the reader sees it. The vector is captured by reference and must
// outlive the returned function.
ReadCompressedBytes Reader(const std::vector<uint8_t> &bytes) {
  return [&bytes](uint64_t offset, void *out, size_t count) {
    EXPECT_LE(offset + count, bytes.size()) << "read outside the file";
    // Compared by subtraction, as offset + count could wrap for a huge offset and look in range.
    if (offset > bytes.size() || count > bytes.size() - offset)
      return false;
    std::memcpy(out, bytes.data() + offset, count);
    return true;
  };
}

// Returns the bytes ReadZisofs says it copied, which may be fewer than count. A caller that passes
// reason judges the result itself; otherwise a failure fails the test here.
std::string ReadRange(const ZisofsFile &f, const ReadCompressedBytes &read, uint64_t offset, size_t count,
                      FailReason *reason = nullptr) {
  // The filler is not zero, so zeros that the reader counts as copied but never writes show up as
  // a mismatch.
  std::string out(count, '\x55');
  size_t copied = 0;
  const FailReason r = ReadZisofs(f, read, offset, &out[0], count, &copied);
  if (reason)
    *reason = r;
  else
    EXPECT_EQ(FailReason::None, r);
  out.resize(copied);
  return out;
}

TEST(Zisofs, AnyRangeReadsAsTheUncompressedData) {
  // Sizes sit at the edges: no block, one byte, exactly one block, one byte into a second. The
  // larger ones end in a partial block: 150001 bytes at 2^16 make two full blocks and 18929 bytes.
  const struct {
    size_t size;
    unsigned log2;
  } files[] = {{0, 15}, {1, 15}, {32768, 15}, {32769, 15}, {200000, 15}, {150001, 16}, {400000, 17}};
  for (const auto &c : files) {
    SCOPED_TRACE(c.size);
    const std::string data = Sample(c.size, (unsigned)c.size);
    const ZisofsBuilt z = MakeZisofs(data, c.log2);
    ZisofsFile f;
    ASSERT_EQ(FailReason::None, OpenZisofs(Reader(z.bytes), z.bytes.size(), f));
    EXPECT_EQ(c.size, f.size);
    EXPECT_EQ(c.log2, f.blockLog2);
    EXPECT_TRUE(data == ReadRange(f, Reader(z.bytes), 0, c.size + 100));
    const uint64_t block = (uint64_t)1 << c.log2;
    // Both sides of the first block boundary, the last byte and the end itself. In small files
    // some offsets lie past the end, where the read must succeed with no bytes.
    const uint64_t offsets[] = {0, 1, block - 1, block, block + 7, c.size / 2, c.size ? c.size - 1 : 0, c.size};
    for (uint64_t off : offsets) {
      for (size_t count : {(size_t)1, (size_t)100, (size_t)block, (size_t)(2 * block + 3)}) {
        const std::string want = off < data.size() ? data.substr((size_t)off, count) : std::string();
        EXPECT_TRUE(want == ReadRange(f, Reader(z.bytes), off, count)) << off << "+" << count;
      }
    }
  }
}

TEST(Zisofs, ABlockWithNoBytesIsZeros) {
  std::string data = Sample(100000, 3);
  data.replace(32768, 32768, 32768, '\0');
  const ZisofsBuilt z = MakeZisofs(data, 15, {1});
  // Two equal pointers mean that block 1 takes up no bytes in the file, so its 32768 zeros must
  // come from the reader.
  EXPECT_EQ(z.Pointer(1), z.Pointer(2));
  ZisofsFile f;
  ASSERT_EQ(FailReason::None, OpenZisofs(Reader(z.bytes), z.bytes.size(), f));
  EXPECT_TRUE(data == ReadRange(f, Reader(z.bytes), 0, data.size()));
}

TEST(Zisofs, DamageFailsWithoutReadingOutsideTheFile) {
  const std::string data = Sample(100000, 4);  // four blocks of 32 KiB
  const std::string bigger = Sample(32768 + 500, 5);
  // Each case alters a good file. Those that still open must fail only when damagedBlock is read.
  // The 100000 bytes need five pointers, 0 to 4, where pointer 4 is the end of block 3.
  const struct {
    const char *what;
    std::function<void(ZisofsBuilt &)> damage;
    bool failsAtOpen;
    size_t damagedBlock = 1;
  } cases[] = {
      {"wrong magic", [](ZisofsBuilt &z) { z.bytes[3] ^= 1; }, true},
      {"block size 2^14", [](ZisofsBuilt &z) { z.bytes[13] = 14; }, true},
      {"block size 2^18", [](ZisofsBuilt &z) { z.bytes[13] = 18; }, true},
      {"header shorter than 16 bytes", [](ZisofsBuilt &z) { z.bytes[12] = 3; }, true},
      {"size needing a table past the end", [](ZisofsBuilt &z) { z.bytes[11] = 0xFF; }, true},
      {"pointers decreasing", [](ZisofsBuilt &z) { z.SetPointer(2, z.Pointer(1) - 1); }, true},
      {"pointer into the table", [](ZisofsBuilt &z) { z.SetPointer(0, 8); }, true},
      {"last pointer past the end", [](ZisofsBuilt &z) { z.SetPointer(4, (uint32_t)z.bytes.size() + 1); }, true},
      {"block longer than deflate makes", [](ZisofsBuilt &z) {
         // The added bytes keep the last pointer inside the file, so only the length of block 3,
         // at least 70000 bytes for a block of at most 32 KiB, gives it away.
         z.bytes.resize(z.bytes.size() + 70000);
         z.SetPointer(4, (uint32_t)z.bytes.size());
       }, true},
      {"block of garbage", [](ZisofsBuilt &z) { z.bytes[z.Pointer(1) + 2] ^= 0xFF; z.bytes[z.Pointer(1) + 3] ^= 0x5A; }, false},
      {"last block cut short", [](ZisofsBuilt &z) { z.SetPointer(4, z.Pointer(4) - 5); }, false, 3},
      {"block inflating past its size",
       [&bigger](ZisofsBuilt &z) {
         const ZisofsBuilt big = MakeZisofs(bigger, 16);  // one 33268-byte block
         std::vector<uint8_t> tail(z.bytes.begin() + z.Pointer(2), z.bytes.end());
         z.bytes.resize(z.Pointer(1));
         z.bytes.insert(z.bytes.end(), big.bytes.begin() + big.Pointer(0), big.bytes.begin() + big.Pointer(1));
         // Taken before the tail goes back, while the size is still where block 2 will start. If
         // the replacement is shorter than the old block the difference wraps, and adding it to a
         // pointer wraps back to the right value.
         const uint32_t shift = (uint32_t)z.bytes.size() - z.Pointer(2);
         for (size_t n = 2; n <= 4; n++)
           z.SetPointer(n, z.Pointer(n) + shift);
         z.bytes.insert(z.bytes.end(), tail.begin(), tail.end());
       },
       false},
  };
  for (const auto &c : cases) {
    ZisofsBuilt z = MakeZisofs(data, 15);
    c.damage(z);
    ZisofsFile f;
    const FailReason open = OpenZisofs(Reader(z.bytes), z.bytes.size(), f);
    if (c.failsAtOpen) {
      EXPECT_EQ(FailReason::BadCompressedData, open) << c.what;
      continue;
    }
    ASSERT_EQ(FailReason::None, open) << c.what;
    FailReason r;
    // Starts ten bytes into the damaged block, so the read needs that block and no other.
    ReadRange(f, Reader(z.bytes), c.damagedBlock * 32768 + 10, 100, &r);
    EXPECT_EQ(FailReason::BadCompressedData, r) << c.what;
    // The other blocks still read.
    for (size_t b = 0; b < 4; b++)
      EXPECT_TRUE(b == c.damagedBlock ||
                  data.substr(b * 32768, 32768) == ReadRange(f, Reader(z.bytes), b * 32768, 32768))
          << c.what << ": block " << b;
  }
}

TEST(Zisofs, ThreadsReadOneFileAtOnce) {
  const std::string data = Sample(600000, 9);
  const ZisofsBuilt z = MakeZisofs(data, 16);
  ZisofsFile f;
  ASSERT_EQ(FailReason::None, OpenZisofs(Reader(z.bytes), z.bytes.size(), f));
  std::vector<std::thread> threads;
  // One slot per thread, and the vector is not resized while they run, so the counts need no lock;
  // they are read after the joins.
  std::vector<int> mismatches(6, 0);
  for (unsigned t = 0; t < mismatches.size(); t++) {
    threads.emplace_back([&, t] {
      std::mt19937 rng(t);
      for (int i = 0; i < 40; i++) {
        // off is below the size, so substr cannot throw; a count of up to 149999 can touch four 64
        // KiB blocks or run past the end.
        const size_t off = rng() % data.size(), count = rng() % 150000;
        std::string out(count, 0);
        size_t copied = 0;
        if (ReadZisofs(f, Reader(z.bytes), off, &out[0], count, &copied) != FailReason::None ||
            out.substr(0, copied) != data.substr(off, count))
          mismatches[t]++;
      }
    });
  }
  for (std::thread &t : threads)
    t.join();
  for (int m : mismatches)
    EXPECT_EQ(0, m);
}

std::vector<uint8_t> FileBytes(const std::string &path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

TEST(ZisofsImages, MkzftreeFilesInflateToTheirSources) {
  // mkzftree leaves files that do not shrink as they are.
  unsigned compressed = 0;
  for (const char *name : {"text.txt", "random.bin", "zeros.bin", "tiny.txt"}) {
    SCOPED_TRACE(name);
    const std::vector<uint8_t> packed = FileBytes(TestImagePath(std::string("rr-src-zisofs-z/") + name));
    const std::vector<uint8_t> plain = FileBytes(TestImagePath(std::string("rr-src-zisofs/") + name));
    ASSERT_FALSE(plain.empty());
    ZisofsFile f;
    // Failure to open is what marks a file as left plain, and then it must equal its source byte
    // for byte.
    if (OpenZisofs(Reader(packed), packed.size(), f) != FailReason::None) {
      EXPECT_TRUE(packed == plain);
      continue;
    }
    compressed++;
    EXPECT_EQ(plain.size(), f.size);
    EXPECT_TRUE(std::string(plain.begin(), plain.end()) == ReadRange(f, Reader(packed), 0, plain.size()));
  }
  // Without this count, plain copies of all four files would pass.
  EXPECT_EQ(2u, compressed);  // text.txt, and zeros.bin as blocks of no bytes
}

TEST(ZisofsImages, XorrisoFilesInflateAsTheirZfEntriesSay) {
  using namespace NArchive::NIso;
  const RawIso iso = RawIso::Load(TestImagePath("rr-zisofs-xorriso.iso"));
  const CReadImageBytes readImage = [&iso](UInt32 block, UInt32 offset, UInt32 length, Byte *out) {
    return iso.Read(block, offset, length, out);
  };
  unsigned compressed = 0;
  for (const RawRecord &r : iso.Records(iso.Root())) {
    CRockRidgeFields rr;
    ASSERT_EQ(FailReason::None,
              ParseSystemUse(r.systemUse.data(), r.systemUse.size(), readImage, iso.bytes.size(), rr));
    if (!rr.HasZf)
      continue;
    SCOPED_TRACE(rr.Name);
    compressed++;
    EXPECT_STREQ("pz", rr.ZfAlgorithm);
    const std::vector<uint8_t> plain = FileBytes(TestImagePath("rr-src-zisofs/" + rr.Name));
    // The extent counts 2048-byte sectors, so extent 100 starts at byte 204800; the record's
    // length is that of the compressed file.
    const uint64_t start = (uint64_t)r.extent * 2048;
    const std::vector<uint8_t> packed(iso.bytes.begin() + start, iso.bytes.begin() + start + r.length);
    ZisofsFile f;
    ASSERT_EQ(FailReason::None, OpenZisofs(Reader(packed), packed.size(), f));
    // The ZF entry and the opened file each give the size and block size, and the two must agree.
    EXPECT_EQ(rr.ZfUncompressedSize, f.size);
    EXPECT_EQ(rr.ZfBlockSizeLog2, f.blockLog2);
    EXPECT_EQ(plain.size(), f.size);
    EXPECT_TRUE(std::string(plain.begin(), plain.end()) == ReadRange(f, Reader(packed), 0, plain.size()));
  }
  // Records without a ZF entry are passed over above, so an image with none would otherwise pass.
  EXPECT_GE(compressed, 2u);
}

}  // namespace
