// Crafted trees that would make an unbounded walk loop, overflow the stack
// or multiply the tree: each fails or opens with a bounded tree, quickly.
#include <gtest/gtest.h>

#include <chrono>
#include <vector>

#include "Iso/IsoWalkLimits.h"
#include "disc/DiscView.h"
#include "support/HostileOpen.h"
#include "support/IsoImageBuilder.h"
#include "support/IsoReaderHarness.h"

using namespace NArchive::NIso;
using namespace iso_test;

namespace {

const uint32_t kRootLba = 20;

Record Self(uint32_t lba, uint32_t length = kBlock) {
  Record r = DirRecord("", lba, length);
  r.id = {0};
  return r;
}

Record Parent(uint32_t lba, uint32_t length = kBlock) {
  Record r = DirRecord("", lba, length);
  r.id = {1};
  return r;
}

// Descriptors pointing at a root directory of the given length at block 20.
void PutDescriptors(Image &image, uint32_t rootLength) {
  VolumeFields v;
  v.root = DirRecord("", kRootLba, rootLength);
  image.PutVolume(16, v);
  image.PutTerminator(17);
}

// A chain of directories below the root, each the only entry of the one
// above it, the last one depth levels down.
std::vector<uint8_t> Chain(unsigned depth) {
  Image image;
  for (unsigned level = 0; level <= depth; level++) {
    const uint32_t lba = kRootLba + level;
    std::vector<Record> records = {Self(lba), Parent(level ? lba - 1 : lba)};
    if (level < depth)
      records.push_back(DirRecord("D", lba + 1, kBlock));
    image.PutDirectory(lba, records);
  }
  PutDescriptors(image, kBlock);
  return image.Finish();
}

// The root holds count directory records that all point at one extent.
std::vector<uint8_t> SharedExtent(unsigned count, uint32_t sharedLba, uint32_t sharedLength,
                                  std::vector<Record> shared) {
  Image image;
  std::vector<Record> records = {Self(kRootLba), Parent(kRootLba)};
  for (unsigned i = 0; i < count; i++)
    records.push_back(DirRecord("D" + std::to_string(100000 + i), sharedLba, sharedLength));
  const uint32_t rootLength = image.PutDirectory(kRootLba, records);
  if (!shared.empty())
    image.PutDirectory(sharedLba, shared);
  PutDescriptors(image, rootLength);
  return image.Finish();
}

// Opens the image, timing the open.
struct Timed {
  HRESULT result;
  double seconds;
};

Timed OpenTimed(MemoryReader &m) {
  const auto start = std::chrono::steady_clock::now();
  const HRESULT result = m.Open();
  return {result, std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count()};
}

// Heap held by a tree: nodes, identifiers and child slots.
size_t TreeBytes(const CDir &d) {
  size_t bytes = sizeof(CDir) + d.FileId.Size() + d.Children.Size() * sizeof(void *);
  for (unsigned i = 0; i < d.Children.Size(); i++)
    bytes += TreeBytes(d.Children[i]);
  return bytes;
}

unsigned Depth(const CDir &d) {
  unsigned depth = 0;
  for (const CDir *node = &d; !node->Children.IsEmpty(); node = &node->Children[0])
    depth++;
  return depth;
}

TEST(IsoBounds, ADirectoryLeadingBackToAnAncestorFails) {
  struct Case {
    const char *what;
    uint32_t target;
  } cases[] = {{"to itself", kRootLba + 2}, {"to its parent", kRootLba + 1}, {"to the root", kRootLba}};
  for (const Case &c : cases) {
    Image image;
    image.PutDirectory(kRootLba, {Self(kRootLba), Parent(kRootLba), DirRecord("A", kRootLba + 1, kBlock)});
    image.PutDirectory(kRootLba + 1, {Self(kRootLba + 1), Parent(kRootLba), DirRecord("B", kRootLba + 2, kBlock)});
    image.PutDirectory(kRootLba + 2,
                       {Self(kRootLba + 2), Parent(kRootLba + 1), DirRecord("LOOP", c.target, kBlock)});
    PutDescriptors(image, kBlock);
    MemoryReader m(image.Finish());
    const Timed t = OpenTimed(m);
    EXPECT_EQ(S_FALSE, t.result) << c.what;
    EXPECT_EQ(FailReason::DirectoryLoop, m.reader.Failure) << c.what;
    EXPECT_LT(t.seconds, HostileSecondsBound()) << c.what;
  }
}

TEST(IsoBounds, ADirectoryExtentIsWalkedOnce) {
  // Two names for one directory; empty directories are not walked at all.
  const struct {
    uint32_t length;
    HRESULT result;
  } cases[] = {{kBlock, S_FALSE}, {0, S_OK}};
  for (const auto &c : cases) {
    Image image;
    image.PutDirectory(kRootLba, {Self(kRootLba), Parent(kRootLba), DirRecord("A", kRootLba + 1, c.length),
                                  DirRecord("B", kRootLba + 1, c.length)});
    image.PutDirectory(kRootLba + 1, {Self(kRootLba + 1), Parent(kRootLba), FileRecord("F;1", 0, 0)});
    PutDescriptors(image, kBlock);
    MemoryReader m(image.Finish());
    EXPECT_EQ(c.result, m.Open()) << c.length;
    EXPECT_EQ(c.result == S_OK ? FailReason::None : FailReason::SharedExtent, m.reader.Failure) << c.length;
  }
}

// The set behind "each extent once": every extent is new once and only
// once, across the growths of its table, the all-ones extent included.
TEST(IsoBounds, EachExtentIsNewOnceHoweverManyAreCharged) {
  CExtentSet set;
  std::vector<UInt32> extents = {0, 0xFFFFFFFFu, 0xFFFFFFFEu, 1u << 31};
  // Strides that share low bits, so that slots collide.
  for (UInt32 i = 1; i < 40000; i++)
    extents.push_back(i * 4096u + (i & 7));
  unsigned wrong = 0;
  for (UInt32 e : extents)
    wrong += set.Insert(e) ? 0 : 1;
  for (UInt32 e : extents)
    wrong += set.Insert(e) ? 1 : 0;
  EXPECT_EQ(0u, wrong);
}

// A stream over memory that counts the bytes read through it.
class CountingStream : public ForwardingStream {
 public:
  UInt64 bytesRead = 0;
  explicit CountingStream(const std::vector<uint8_t> &bytes) : ForwardingStream(bytes) {}
  HRESULT STDMETHODCALLTYPE_ Read(void *data, UInt32 size, UInt32 *processed) override {
    UInt32 n = 0;
    const HRESULT r = ForwardingStream::Read(data, size, &n);
    bytesRead += n;
    if (processed)
      *processed = n;
    return r;
  }
};

TEST(IsoBounds, OverlappingExtentsReadNoMoreThanTheImage) {
  // 300 directories inside a 1001-block image, each starting a block after
  // the last and 300 blocks long: 90000 blocks to read unbounded.
  Image image;
  std::vector<Record> root = {Self(kRootLba), Parent(kRootLba)};
  for (uint32_t i = 0; i < 300; i++)
    root.push_back(DirRecord("D" + std::to_string(i), 300 + i, 300 * kBlock));
  PutDescriptors(image, image.PutDirectory(kRootLba, root));
  image.Block(1000);
  const std::vector<uint8_t> bytes = image.Finish();
  CVolumeReader reader;
  CountingStream *counter = new CountingStream(bytes);
  CRefPtr<IInStream> stream = counter;
  EXPECT_EQ(S_FALSE, reader.Open(stream));
  EXPECT_EQ(FailReason::DirectoryBudget, reader.Failure);
  EXPECT_LE(counter->bytesRead, 2 * bytes.size());
}

TEST(IsoBounds, AChainDeeperThanTheBoundFailsAndOneAtTheBoundOpens) {
  MemoryReader atBound(Chain(kMaxDirDepth));
  ASSERT_EQ(S_OK, atBound.Open());
  EXPECT_EQ(kMaxDirDepth, Depth(atBound.reader.RootDir));

  MemoryReader deeper(Chain(kMaxDirDepth + 1));
  const Timed t = OpenTimed(deeper);
  EXPECT_EQ(S_FALSE, t.result);
  EXPECT_EQ(FailReason::TooDeep, deeper.reader.Failure);
  EXPECT_LT(t.seconds, HostileSecondsBound());
  EXPECT_TRUE(deeper.reader.RootDir.Children.IsEmpty());
}

TEST(IsoBounds, HundredThousandRecordsSharingOneExtent) {
  const uint32_t shared = 5000;
  struct Case {
    const char *what;
    std::vector<uint8_t> image;
    HRESULT result;
    FailReason reason;
  } cases[] = {
      // Each record would read the shared directory again.
      {"a directory with a file", SharedExtent(100000, shared, kBlock, {Self(shared), Parent(kRootLba),
                                                                         FileRecord("F;1", 0, 1)}),
       S_FALSE, FailReason::SharedExtent},
      // The shared extent is the root's own: a loop.
      {"the root itself", SharedExtent(100000, kRootLba, kBlock, {}), S_FALSE, FailReason::DirectoryLoop},
      // Nothing to read below them: a flat tree as large as the image.
      {"an empty directory", SharedExtent(100000, shared, 0, {}), S_OK, FailReason::None},
  };
  for (Case &c : cases) {
    MemoryReader m(c.image);
    const Timed t = OpenTimed(m);
    EXPECT_EQ(c.result, t.result) << c.what;
    EXPECT_EQ(c.reason, m.reader.Failure) << c.what;
    EXPECT_LT(t.seconds, HostileSecondsBound()) << c.what;
    EXPECT_LT(TreeBytes(m.reader.RootDir), (size_t)32 << 20) << c.what;
    if (c.result == S_OK) {
      EXPECT_EQ(100000u, m.reader.RootDir.Children.Size()) << c.what;
    }
  }
}

TEST(IsoBounds, SharedExtentsCannotMultiplyTheTree) {
  // The root holds 20000 records for one directory that itself holds 20000
  // records for an empty one: 400 million nodes unbounded.
  const uint32_t middle = 2000, leaf = 4000;
  std::vector<Record> middleRecords = {Self(middle), Parent(kRootLba)};
  for (unsigned i = 0; i < 20000; i++)
    middleRecords.push_back(DirRecord("E" + std::to_string(100000 + i), leaf, 0));
  Image probe;
  const uint32_t middleLength = probe.PutDirectory(middle, middleRecords);
  MemoryReader m(SharedExtent(20000, middle, middleLength, middleRecords));
  const Timed t = OpenTimed(m);
  EXPECT_EQ(S_FALSE, t.result);
  EXPECT_EQ(FailReason::SharedExtent, m.reader.Failure);
  EXPECT_LT(t.seconds, HostileSecondsBound());
}

}  // namespace

// The view walks the records itself, without the reader's tree: the same
// images must stop it for the same reasons.
TEST(IsoBounds, TheViewWalkStopsWhereTheReaderDoes) {
  Image loop;
  loop.PutDirectory(kRootLba, {Self(kRootLba), Parent(kRootLba), DirRecord("A", kRootLba + 1, kBlock)});
  loop.PutDirectory(kRootLba + 1, {Self(kRootLba + 1), Parent(kRootLba), DirRecord("BACK", kRootLba, kBlock)});
  PutDescriptors(loop, kBlock);
  Image shared;
  shared.PutDirectory(kRootLba, {Self(kRootLba), Parent(kRootLba), DirRecord("A", kRootLba + 1, kBlock),
                                 DirRecord("B", kRootLba + 1, kBlock)});
  shared.PutDirectory(kRootLba + 1, {Self(kRootLba + 1), Parent(kRootLba)});
  PutDescriptors(shared, kBlock);
  Image truncated;
  truncated.PutDirectory(kRootLba, {Self(kRootLba), Parent(kRootLba), DirRecord("FAR", kRootLba + 1, 4 * kBlock)});
  truncated.PutDirectory(kRootLba + 1, {Self(kRootLba + 1), Parent(kRootLba)});
  PutDescriptors(truncated, kBlock);
  struct Case {
    const char *what;
    std::vector<uint8_t> bytes;
    FailReason reason;
  } cases[] = {{"loop", loop.Finish(), FailReason::DirectoryLoop},
               {"shared extent", shared.Finish(), FailReason::SharedExtent},
               {"extent past the end", truncated.Finish(), FailReason::Truncated},
               {"too deep", Chain(kMaxDirDepth + 1), FailReason::TooDeep},
               {"at the depth bound", Chain(kMaxDirDepth), FailReason::None}};
  for (const Case &c : cases) {
    MemoryReader m(c.bytes);
    const bool opened = m.Open() == S_OK;
    EXPECT_EQ(c.reason, m.reader.Failure) << c.what;
    std::unique_ptr<disc::Disc> d = disc::Disc::OpenMemory(c.bytes.data(), c.bytes.size());
    ASSERT_TRUE(d) << c.what;
    const disc::TreeInfo *iso = nullptr;
    for (const disc::TreeInfo &t : d->Trees())
      if (t.kind == disc::TreeKind::Iso9660)
        iso = &t;
    ASSERT_TRUE(iso) << c.what;
    EXPECT_EQ(opened, iso->served) << c.what;
    if (!opened) {
      EXPECT_EQ(std::string("ISO 9660: ") + FailReasonText(m.reader.Failure), iso->reason) << c.what;
    }
  }
}

