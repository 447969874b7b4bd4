// Files recorded in several extents (ECMA-119 9.1.6): a complete run is one
// child whose size is the sum and whose bytes are the extents in order;
// any broken run stays as recorded. Crafted runs, and files of 5 and 9 GiB
// that xorriso records in several extents, read back whole.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "support/IsoExportImage.h"
#include "support/IsoImageBuilder.h"
#include "support/IsoReaderHarness.h"
#include "support/TestPaths.h"

using namespace iso_test;

namespace {

// Small images are built in memory with chosen record flags, then opened twice: through the
// reader, for the recorded extents, and through the dvd_image calls, for the names and bytes a
// caller gets. A run is a series of file records of one name in which each but the last carries
// kMulti. The large-file tests open a ready image instead and compute the bytes they expect from
// the marks rule, so 14 GiB need no second copy. They share the Marks, Expected and HoldsMark
// helpers, which must agree on where marks lie.
const uint8_t kMulti = 0x80;

// The default flag says that more of the file follows, so the closing record of a run must pass 0.
// The assignment replaces whatever flags Node::File gave.
Node Part(const std::string &name, const std::string &data, uint8_t flags = kMulti) {
  Node n = Node::File(name, data);
  n.flags = flags;
  return n;
}

// Three extents of odd lengths, so that the join follows the recorded
// lengths, not whole blocks.
Node CompleteRun() {
  // The two single-extent files on either side show that joining takes in neither neighbour and
  // keeps the directory's order.
  return Node::Dir("", {Node::File("BEFORE.TXT;1", "before"), Part("JOINED.BIN;1", std::string(3000, 'a')),
                        Part("JOINED.BIN;1", "second part"), Part("JOINED.BIN;1", "last", 0),
                        Node::File("AFTER.TXT;1", "after")});
}

// Must repeat the data of CompleteRun in the same order: 3000 + 11 + 4 = 3015 bytes.
const std::string kJoined = std::string(3000, 'a') + "second part" + "last";

TEST(IsoMultiExtent, ACompleteRunIsOneChildOfAllItsBytes) {
  ExportImage iso(BuildImage(CompleteRun()).bytes, "multi_complete");
  ASSERT_NE(nullptr, iso.root);
  EXPECT_EQ((std::vector<Listed>{{"BEFORE.TXT", 2, 0}, {"JOINED.BIN", 2, 0}, {"AFTER.TXT", 2, 0}}),
            ListChildren(iso.root));
  // The file must open by its listed name and also with the version suffix still on it.
  for (const char *name : {"JOINED.BIN", "JOINED.BIN;1"}) {
    dvd_file_t *file = dvd_image_OpenFile(iso.root, name);
    ASSERT_NE(nullptr, file) << name;
    EXPECT_EQ((long long)kJoined.size(), dvd_image_GetFileSize(file));
    EXPECT_EQ(kJoined, ReadToEnd(file));
    EXPECT_EQ(0, dvd_image_ReadFile(file, (void *)"x", 1));
    // One read across both ends of the middle extent.
    EXPECT_EQ(2990, dvd_image_Seek(file, 2990, 0));
    char buffer[64] = {};
    // From 2990 there are 10 bytes left of the first extent, then 11 of the second and 4 of the
    // last, which makes exactly 25. One call has to deliver them all, with no zeros from the
    // unused ends of blocks between them.
    ASSERT_EQ(25, dvd_image_ReadFile(file, buffer, 25));
    EXPECT_EQ(kJoined.substr(2990, 25), std::string(buffer, 25));
    // Origin 2 counts from the end of the joined file: 3015 - 2 = 3013, where "st" of "last"
    // begins.
    EXPECT_EQ((long long)kJoined.size() - 2, dvd_image_Seek(file, -2, 2));
    EXPECT_EQ("st", ReadToEnd(file));
    dvd_image_CloseFile(file);
  }
}

TEST(IsoMultiExtent, TheReaderKeepsTheExtentsOfAJoinedFile) {
  const Built built = BuildImage(CompleteRun());
  MemoryReader m(built.bytes);
  ASSERT_EQ(S_OK, m.Open());
  ASSERT_EQ(3u, m.reader.RootDir.Children.Size());
  const NArchive::NIso::CDir &joined = m.reader.RootDir.Children[1];
  ASSERT_EQ(3u, joined.NumExtents());
  const UInt32 lengths[] = {3000, 11, 4};
  // Each start is the sum of the lengths before it: 0, then 3000, then 3000 + 11 = 3011.
  const UInt64 starts[] = {0, 3000, 3011};
  for (unsigned i = 0; i < 3; i++) {
    EXPECT_EQ(lengths[i], joined.GetExtent(i).Length) << i;
    EXPECT_EQ(starts[i], joined.GetExtent(i).Start) << i;
    // Extent is a block number in the image while Start is an offset in the file, so the recorded
    // bytes are compared where they really stand, apart from any reading code.
    const size_t at = (size_t)joined.GetExtent(i).Extent * kBlock;
    EXPECT_EQ(kJoined.substr(starts[i], lengths[i]),
              std::string((const char *)&built.bytes[at], lengths[i])) << i;
  }
  EXPECT_EQ(3015u, joined.GetSize());
  // FindExtent turns a file offset into an extent index. 2999 is the last byte of the first extent
  // and 3000 the first of the second, so these pin the boundary from both sides; 3014 is the last
  // byte of the file.
  EXPECT_EQ(2u, joined.FindExtent(3014));
  EXPECT_EQ(1u, joined.FindExtent(3000));
  EXPECT_EQ(0u, joined.FindExtent(2999));
  // A file in one extent is its own record.
  const NArchive::NIso::CDir &single = m.reader.RootDir.Children[0];
  EXPECT_EQ(1u, single.NumExtents());
  EXPECT_EQ(single.ExtentLocation, single.GetExtent(0).Extent);
  EXPECT_EQ(6u, single.GetSize());
}

// Runs that are not complete: every record stays a child as recorded.
TEST(IsoMultiExtent, BrokenRunsStayAsRecorded) {
  struct Child {
    std::string name;
    UInt64 size;
    bool dir;
    // Defaults to 1 so that only the row with a joined file has to give a count.
    unsigned extents = 1;
  };
  // Directories are expected with size 2048, the one block their own records fill. The last row
  // shows that a broken run does not stop a later complete one from joining: R;1 becomes one child
  // of 2 + 1 = 3 bytes in 2 extents.
  const struct Case {
    const char *what;
    std::vector<Node> children;
    std::vector<Child> expected;
  } cases[] = {
      {"the last record flagged too",
       {Part("P;1", "ab"), Part("P;1", "cd")},
       {{"P;1", 2, false}, {"P;1", 2, false}}},
      {"another name between",
       {Part("P;1", "ab"), Node::File("Q;1", "x"), Node::File("P;1", "cd")},
       {{"P;1", 2, false}, {"Q;1", 1, false}, {"P;1", 2, false}}},
      {"another name at the end",
       {Part("P;1", "ab"), Node::File("Q;1", "xyz")},
       {{"P;1", 2, false}, {"Q;1", 3, false}}},
      {"a directory of the same name ends it",
       {Part("P;1", "ab"), Node::Dir("P;1")},
       {{"P;1", 2, false}, {"P;1", 2048, true}}},
      {"flagged alone at the end of the directory",
       {Node::File("A;1", "a"), Part("P;1", "ab")},
       {{"A;1", 1, false}, {"P;1", 2, false}}},
      {"flagged directories are not files",
       {[] {
          Node d = Node::Dir("D");
          d.flags = kMulti;
          return d;
        }(),
        Node::Dir("D")},
       {{"D", 2048, true}, {"D", 2048, true}}},
      {"the same name without the flag",
       {Node::File("P;1", "ab"), Node::File("P;1", "cd")},
       {{"P;1", 2, false}, {"P;1", 2, false}}},
      {"a broken run, then a complete one",
       {Part("P;1", "ab"), Part("P;1", "cd"), Node::File("Q;1", "x"), Part("R;1", "12"), Part("R;1", "3", 0)},
       {{"P;1", 2, false}, {"P;1", 2, false}, {"Q;1", 1, false}, {"R;1", 3, false, 2}}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    const Built built = BuildImage(Node::Dir("", c.children));
    MemoryReader m(built.bytes);
    ASSERT_EQ(S_OK, m.Open());
    const auto &children = m.reader.RootDir.Children;
    ASSERT_EQ(c.expected.size(), children.Size());
    for (unsigned i = 0; i < children.Size(); i++) {
      EXPECT_EQ(c.expected[i].name, children[i].GetRawName()) << i;
      EXPECT_EQ(c.expected[i].size, children[i].GetSize()) << i;
      EXPECT_EQ(c.expected[i].dir, children[i].IsDir()) << i;
      EXPECT_EQ(c.expected[i].extents, children[i].NumExtents()) << i;
    }
    // The export side must not merge or drop records that the reader kept apart, so its count has
    // to match too.
    ExportImage iso(built.bytes, "multi_broken");
    ASSERT_NE(nullptr, iso.root);
    EXPECT_EQ((int)c.expected.size(), dvd_image_GetDirChildCount(iso.root));
  }
}

// The image xorriso made of a 5 GiB and a 9 GiB sparse file with marked
// bytes around each 4 GiB step (tests/images/iso_large.sh, which writes
// the marks by the same rule).
struct LargeFile {
  const char *name;
  long long size;
  // Mixed into the mark bytes, so that data of one large file returned for the other does not
  // compare equal.
  unsigned seed;
};
// The ll suffix matters: both sizes are beyond a 32-bit int.
const LargeFile kLargeFiles[] = {{"FIVE.BIN", 5ll << 30, 1}, {"NINE.BIN", 9ll << 30, 2}};
const size_t kMarkSize = 4000;

std::vector<long long> Marks(const LargeFile &f) {
  std::vector<long long> marks = {0, f.size / 2, f.size - 5000};
  // A recorded length has 32 bits, so an extent ends short of 4 GiB. The mark from step - 3000
  // covers the last whole 2048-byte block before the step, and the next mark follows it directly,
  // giving 8000 marked bytes. FIVE.BIN passes one step and has 5 marks, NINE.BIN passes two and
  // has 7.
  for (long long step = 1ll << 32; step < f.size; step += 1ll << 32) {
    marks.push_back(step - 3000);
    marks.push_back(step + 1000);
  }
  return marks;
}

// The file's bytes from offset: zeros but for the marks.
void Expected(const LargeFile &f, long long offset, size_t size, char *out) {
  std::memset(out, 0, size);
  for (long long at : Marks(f)) {
    // Clips the mark to the requested window; a mark outside it gives from >= to and writes
    // nothing. The mark from 4 GiB - 3000 is split by a chunk that ends at 4 GiB: 3000 bytes fall
    // in that chunk and 1000 in the next.
    const long long from = std::max(at, offset), to = std::min(at + (long long)kMarkSize, offset + (long long)size);
    // The value depends on the offset in the file, not in the window, so both halves of a split
    // mark come out right and misplaced data shows. At offset 0 the byte is the seed itself: 1 for
    // FIVE.BIN, 2 for NINE.BIN.
    for (long long o = from; o < to; o++)
      out[o - offset] = (char)((((uint64_t)o * 2654435761u) >> 13 ^ f.seed) & 0xFF);
  }
}

bool HoldsMark(const LargeFile &f, long long offset, size_t size) {
  for (long long at : Marks(f))
    if (at < offset + (long long)size && at + (long long)kMarkSize > offset)
      return true;
  return false;
}

// Reads until size bytes or the end; one export call may give fewer.
size_t ReadFull(dvd_file_t *file, char *buffer, size_t size) {
  size_t filled = 0;
  while (filled < size) {
    // The remainder is cast to int, so size must fit in one. An error and the end both stop the
    // loop; callers notice either by the short count.
    const int n = dvd_image_ReadFile(file, buffer + filled, (int)(size - filled));
    if (n <= 0)
      break;
    filled += (size_t)n;
  }
  return filled;
}

std::string LargeImage() { return TestImagePath("iso-large-xorriso.iso"); }

TEST(IsoMultiExtentLarge, EachLargeFileIsListedOnce) {
  dvd_image_t *image = dvd_image_OpenA(LargeImage().c_str());
  ASSERT_NE(nullptr, image);
  dvd_dir_t *root = dvd_image_GetRootDir(image);
  ASSERT_NE(nullptr, root);
  EXPECT_EQ((std::vector<Listed>{{"FIVE.BIN", 2, 0}, {"NINE.BIN", 2, 0}, {"SMALL.TXT", 2, 0}}), ListChildren(root));
  dvd_image_CloseDir(root);
  dvd_image_Close(image);
}

TEST(IsoMultiExtentLarge, LargeFilesReadBackByteExact) {
  dvd_image_t *image = dvd_image_OpenA(LargeImage().c_str());
  ASSERT_NE(nullptr, image);
  dvd_dir_t *root = dvd_image_GetRootDir(image);
  ASSERT_NE(nullptr, root);
  const size_t kChunk = 4u << 20;
  // want starts as zeros and must be all zeros again whenever an unmarked chunk is compared.
  std::vector<char> got(kChunk), want(kChunk);
  for (const LargeFile &f : kLargeFiles) {
    SCOPED_TRACE(f.name);
    dvd_file_t *file = dvd_image_OpenFile(root, f.name);
    ASSERT_NE(nullptr, file);
    EXPECT_EQ(f.size, dvd_image_GetFileSize(file));
    for (long long done = 0; done < f.size;) {
      const size_t expected = (size_t)std::min<long long>((long long)kChunk, f.size - done);
      ASSERT_EQ(expected, ReadFull(file, got.data(), kChunk)) << "at " << done;
      // Most chunks hold no mark: compared with the zeros want holds.
      const bool marked = HoldsMark(f, done, expected);
      if (marked)
        Expected(f, done, expected, want.data());
      ASSERT_EQ(0, std::memcmp(got.data(), want.data(), expected)) << "in the chunk at " << done;
      // Puts the zeros back, or the next unmarked chunk would be compared with this one's marks.
      if (marked)
        std::fill(want.begin(), want.end(), 0);
      done += (long long)expected;
    }
    EXPECT_EQ(0, dvd_image_ReadFile(file, got.data(), 1));
    // Each mark on its own, from a seek: the reads cross the extents' ends.
    for (long long at : Marks(f)) {
      EXPECT_EQ(at, dvd_image_Seek(file, at, 0));
      ASSERT_EQ(kMarkSize, ReadFull(file, got.data(), kMarkSize)) << "at " << at;
      // This leaves mark bytes at the front of want. The next file begins with a mark at 0, so
      // Expected rewrites the whole chunk before want is used again.
      Expected(f, at, kMarkSize, want.data());
      EXPECT_EQ(0, std::memcmp(got.data(), want.data(), kMarkSize)) << "at " << at;
    }
    dvd_image_CloseFile(file);
  }
  dvd_image_CloseDir(root);
  dvd_image_Close(image);
}

}  // namespace
