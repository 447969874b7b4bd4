// One crafted UDF image per hostile class. Each open and full walk through
// the exports ends within the bounds of HostileOpen.h, refused or serving
// a consistent, bounded tree; where the outcome is fixed it is checked.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>

#include "platform/PositionalFile.h"
#include "support/HostileOpen.h"
#include "support/TestPaths.h"
#include "support/UdfReaderHarness.h"
#include "support/UdfImageBuilder.h"
#include "support/UdfTagSeal.h"

namespace {

using namespace udf_image;

std::u16string Numbered(const char16_t *prefix, unsigned i) {
  std::u16string s = prefix;
  for (char c : std::to_string(i))
    s += (char16_t)c;
  return s;
}

// Every claim of the partition passes while the image itself holds only a
// few blocks.
const long long kHugePartition = 0xFFFFFFF0ll;

// A root directory holding entries, built into an image.
Bytes WithRoot(Volume &v, uint32_t root, std::vector<Fid> entries, Alloc alloc = Alloc::Inline) {
  entries.insert(entries.begin(), v.ParentEntry(root));
  v.PutDirectory(root, entries, alloc);
  v.fileSet.rootBlock = root;
  return v.Build();
}

Bytes LoopToRoot() {
  Volume v;
  const uint32_t root = v.AllocBlocks(1);
  const uint32_t file = v.AddFile({'h', 'i'});
  return WithRoot(v, root, {v.Entry(u"loop", root, kCharDir), v.Entry(u"a.txt", file)});
}

Bytes LoopToGrandparent() {
  Volume v;
  const uint32_t root = v.AllocBlocks(1), a = v.AllocBlocks(1), b = v.AllocBlocks(1);
  v.PutDirectory(a, {v.ParentEntry(root), v.Entry(u"b", b, kCharDir)}, Alloc::Inline);
  v.PutDirectory(b, {v.ParentEntry(a), v.Entry(u"back", a, kCharDir)}, Alloc::Inline);
  return WithRoot(v, root, {v.Entry(u"a", a, kCharDir)});
}

// Directories nested levels deep below the root, a file at the bottom.
Bytes Chain(unsigned levels) { return NestedDirectories(levels).Build(); }

// Every directory holds two entries for the next one: 2^levels paths from
// a block per level.
Bytes SharedPowerTree(unsigned levels) {
  Volume v;
  std::vector<uint32_t> dirs;
  for (unsigned i = 0; i <= levels; i++)
    dirs.push_back(v.AllocBlocks(1));
  const uint32_t file = v.AddFile({'f'});
  for (unsigned i = 1; i <= levels; i++) {
    std::vector<Fid> entries = {v.ParentEntry(dirs[0])};
    if (i == levels)
      entries.push_back(v.Entry(u"f", file));
    else
      entries.insert(entries.end(), {v.Entry(u"a", dirs[i + 1], kCharDir), v.Entry(u"b", dirs[i + 1], kCharDir)});
    v.PutDirectory(dirs[i], entries, Alloc::Inline);
  }
  return WithRoot(v, dirs[0], {v.Entry(u"a", dirs[1], kCharDir), v.Entry(u"b", dirs[1], kCharDir)});
}

// 40000 entries for one directory of 50 files: two million paths from two
// megabytes of directory entries.
Bytes ManyEntriesOneDirectory() {
  Volume v;
  const uint32_t root = v.AllocBlocks(1), shared = v.AllocBlocks(1);
  const uint32_t file = v.AddFile({});
  std::vector<Fid> files = {v.ParentEntry(root)};
  for (unsigned i = 0; i < 50; i++)
    files.push_back(v.Entry(Numbered(u"f", i), file));
  v.PutDirectory(shared, files);
  std::vector<Fid> dirs;
  for (unsigned i = 0; i < 40000; i++)
    dirs.push_back(v.Entry(Numbered(u"d", i), shared, kCharDir));
  return WithRoot(v, root, dirs, Alloc::Short);
}

// 100000 files in one directory: a large but honest tree.
Bytes WideDirectory() {
  Volume v;
  const uint32_t root = v.AllocBlocks(1);
  const uint32_t file = v.AddFile({});
  std::vector<Fid> files;
  for (unsigned i = 0; i < 100000; i++)
    files.push_back(v.Entry(Numbered(u"f", i), file));
  return WithRoot(v, root, files, Alloc::Short);
}

// The File Set Descriptor claims a gigabyte in a partition that claims four
// billion sectors, in an image of a few blocks.
Bytes FileSetLengthHuge() {
  Volume v;
  v.partitions[0].length = kHugePartition;
  v.logicalVolumes[0].fileSetLength = 0x3FFFF800u;
  return WithRoot(v, v.AllocBlocks(1), {});
}

// An entry of the given kind whose allocation descriptors claim far more
// than the image holds.
uint32_t PutClaimingEntry(Volume &v, uint8_t fileType, uint64_t size, const std::vector<Extent> &extents) {
  const uint32_t block = v.AllocBlocks(1);
  FileEntry e;
  e.fileType = fileType;
  e.size = size;
  e.extents = extents;
  v.PutBlocks(block, MakeFileEntry(e, v.BlockSize(), block));
  return block;
}

// A directory whose one extent claims a gigabyte.
Bytes DirectoryLengthHuge() {
  Volume v;
  v.partitions[0].length = kHugePartition;
  const uint32_t root = v.AllocBlocks(1);
  const uint32_t big = PutClaimingEntry(v, kTypeDir, 0x3FFFF800u, {{0x3FFFF800u, root}});
  return WithRoot(v, root, {v.Entry(u"big", big, kCharDir)});
}

// A file claiming a terabyte in 234 extents of a gigabyte each.
Bytes FileExtentsHuge() {
  Volume v;
  v.partitions[0].length = kHugePartition;
  const uint32_t root = v.AllocBlocks(1), data = v.AllocBlocks(3);
  v.PutBlocks(data, Bytes(3 * v.BlockSize(), 0x5A));
  const uint32_t big = PutClaimingEntry(v, kTypeFile, 1ull << 40, std::vector<Extent>(234, Extent{0x3FFFF800u, data}));
  return WithRoot(v, root, {v.Entry(u"big.bin", big)});
}

// 5000 descriptors of a kind the reader passes over, and no terminator.
Bytes EndlessSequence() {
  Volume v;
  v.partitionStart = 5100;
  v.editSequence = [&](std::vector<Bytes> &sequence) {
    sequence.pop_back();
    for (uint32_t i = 0; i < 5000; i++) {
      Bytes d(v.sectorSize, 0);
      SealTag(d, 4, 0);
      sequence.push_back(d);
    }
  };
  return WithRoot(v, v.AllocBlocks(1), {});
}

Bytes EntryPartitionRefOutOfRange() {
  Volume v;
  const uint32_t root = v.AllocBlocks(1);
  Fid farEntry = v.Entry(u"far.txt", v.AddFile({'x'}));
  farEntry.icbPartition = 7;
  return WithRoot(v, root, {farEntry});
}

Bytes FileSetPartitionRefOutOfRange() {
  Volume v;
  v.logicalVolumes[0].fileSetPartitionRef = 0xFFFF;
  return WithRoot(v, v.AllocBlocks(1), {});
}

Bytes IcbBeyondPartition() {
  Volume v;
  return WithRoot(v, v.AllocBlocks(1), {v.Entry(u"far.txt", 0x7FFFFFF0u)});
}

Bytes FileDataBeyondPartition() {
  Volume v;
  const uint32_t root = v.AllocBlocks(1);
  const uint32_t farEntry = PutClaimingEntry(v, kTypeFile, 4096, {{4096, 0x7FFFFFF0u}});
  return WithRoot(v, root, {v.Entry(u"far.bin", farEntry)});
}

// The partition claims far more than the image holds, and the directory
// entry's file entry lies past the end of the image inside it.
Bytes IcbBeyondImageEnd() {
  Volume v;
  v.partitions[0].length = kHugePartition;
  return WithRoot(v, v.AllocBlocks(1), {v.Entry(u"far.txt", 1000000)});
}

// The anchor sends the reader to a sequence past the end of the image.
Bytes SequenceBeyondImageEnd() {
  Volume v;
  Bytes image = WithRoot(v, v.AllocBlocks(1), {});
  uint8_t *anchor = &image[image.size() - v.sectorSize];
  Put32(image, image.size() - v.sectorSize + 20, 0xFFFFFFF0u);
  udf_seal::Seal(anchor, v.sectorSize);
  return image;
}

std::string ReachesTheDepthBound(const WalkResult &w) {
  return Expect(w.dirs == 1023 && w.files == 1,
                "a chain at the depth bound walked " + std::to_string(w.dirs) + " dirs");
}

std::string ReachesBottom(const WalkResult &w) {
  return Expect(w.dirs == 201 && w.files == 1, "a 200-level chain walked " + std::to_string(w.dirs) + " dirs");
}

std::string WideCounts(const WalkResult &w) {
  return Expect(w.entries == 100000 && w.files == 100000, "walked " + std::to_string(w.entries) + " entries");
}

std::string ReadsStopAtImageEnd(const WalkResult &w) {
  return Expect(w.files == 1 && w.bytesRead <= 8 * 2048ll, "read " + std::to_string(w.bytesRead));
}

std::string ReadsNothing(const WalkResult &w) {
  return Expect(w.files == 1 && w.bytesRead == 0, "read " + std::to_string(w.bytesRead) + " bytes");
}

const HostileCase kCases[] = {
    {"loop_to_root", LoopToRoot, Outcome::Refused, nullptr},
    {"loop_to_grandparent", LoopToGrandparent, Outcome::Refused, nullptr},
    {"chain_1100_deep", [] { return Chain(1100); }, Outcome::Refused, nullptr},
    {"chain_at_depth_bound", [] { return Chain(1022); }, Outcome::Opens, ReachesTheDepthBound},
    {"chain_past_depth_bound", [] { return Chain(1023); }, Outcome::Refused, nullptr},
    {"chain_200_deep", [] { return Chain(200); }, Outcome::Opens, ReachesBottom},
    {"shared_power_tree_20", [] { return SharedPowerTree(20); }, Outcome::Either, nullptr},
    {"many_entries_one_directory", ManyEntriesOneDirectory, Outcome::Either, nullptr},
    {"wide_directory", WideDirectory, Outcome::Opens, WideCounts},
    {"file_set_length_huge", FileSetLengthHuge, Outcome::Refused, nullptr},
    {"directory_length_huge", DirectoryLengthHuge, Outcome::Refused, nullptr},
    {"file_extents_huge", FileExtentsHuge, Outcome::Opens, ReadsStopAtImageEnd},
    {"endless_sequence", EndlessSequence, Outcome::Refused, nullptr},
    {"entry_partition_ref_out_of_range", EntryPartitionRefOutOfRange, Outcome::Refused, nullptr},
    {"file_set_partition_ref_out_of_range", FileSetPartitionRefOutOfRange, Outcome::Refused, nullptr},
    {"icb_beyond_partition", IcbBeyondPartition, Outcome::Refused, nullptr},
    {"file_data_beyond_partition", FileDataBeyondPartition, Outcome::Opens, ReadsNothing},
    {"icb_beyond_image_end", IcbBeyondImageEnd, Outcome::Refused, nullptr},
    {"sequence_beyond_image_end", SequenceBeyondImageEnd, Outcome::Refused, nullptr},
};

class HostileUdf : public ::testing::TestWithParam<HostileCase> {
 protected:
  static void SetUpTestSuite() { dir = new std::string(MakeTempDir("hostile_udf")); }
  static void TearDownTestSuite() {
    std::error_code ignored;
    std::filesystem::remove_all(*dir, ignored);
    delete dir;
  }
  static std::string *dir;
};

std::string *HostileUdf::dir = nullptr;

TEST_P(HostileUdf, FailsCleanlyQuicklyAndWithinMemory) {
  std::string summary;
  EXPECT_EQ("", RunHostileCase(GetParam(), *dir, summary));
  std::printf("%s: %s\n", GetParam().name, summary.c_str());
}

INSTANTIATE_TEST_SUITE_P(Classes, HostileUdf, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<HostileCase> &i) { return std::string(i.param.name); });

// Why the reader refuses the classes it refuses: the walk above sees only
// the refusal.
TEST(HostileUdfReasons, RefusalsCarryTheirReason) {
  const struct {
    const char *name;
    FailReason reason;
  } expected[] = {
      {"loop_to_root", FailReason::DirectoryLoop},
      {"loop_to_grandparent", FailReason::DirectoryLoop},
      {"chain_1100_deep", FailReason::TooDeep},
      {"chain_past_depth_bound", FailReason::TooDeep},
      {"file_set_length_huge", FailReason::ExtentOutsideImage},
      {"directory_length_huge", FailReason::DirectoryBudget},
      {"endless_sequence", FailReason::Truncated},
      {"entry_partition_ref_out_of_range", FailReason::BadPartitionReference},
      {"file_set_partition_ref_out_of_range", FailReason::BadPartitionReference},
      {"icb_beyond_partition", FailReason::ExtentOutsidePartition},
      {"icb_beyond_image_end", FailReason::ExtentOutsideImage},
      {"sequence_beyond_image_end", FailReason::Truncated},
  };
  for (const auto &e : expected) {
    const HostileCase *c = nullptr;
    for (const HostileCase &k : kCases)
      if (std::string(k.name) == e.name)
        c = &k;
    ASSERT_NE(nullptr, c) << e.name;
    udf_test::UdfMemoryReader m(c->make());
    EXPECT_EQ(S_FALSE, m.Open()) << e.name;
    EXPECT_STREQ(FailReasonText(e.reason), FailReasonText(m.reader.Failure)) << e.name;
  }
}

// The disc view lends the reader the image's file, and the reader looks at
// its metadata in place: every class ends as it does through the stream,
// with the same reason and the same model, at both the exports' reading and
// the view's.
TEST_F(HostileUdf, ReadingInPlaceChangesNothing) {
  for (const HostileCase &c : kCases) {
    const std::vector<uint8_t> bytes = c.make();
    const std::string path = *dir + "/" + c.name + ".in-place.img";
    std::ofstream(path, std::ios::binary).write((const char *)bytes.data(), (std::streamsize)bytes.size());
    NPlatform::PositionalFile file;
    ASSERT_EQ(0, file.Open(path.c_str())) << c.name;
    for (const bool allRevisions : {false, true}) {
      NArchive::NUdf::CReadOptions options;
      options.AllRevisions = allRevisions;
      udf_test::UdfMemoryReader streamed(bytes);
      const HRESULT expected = streamed.Open(options);
      options.ImageFile = &file;
      udf_test::UdfMemoryReader inPlace(bytes);
      const std::string what = std::string(c.name) + (allRevisions ? ", every revision" : "");
      EXPECT_EQ(expected, inPlace.Open(options)) << what;
      EXPECT_STREQ(FailReasonText(streamed.reader.Failure), FailReasonText(inPlace.reader.Failure)) << what;
      EXPECT_EQ(streamed.reader.Items.Size(), inPlace.reader.Items.Size()) << what;
      EXPECT_EQ(streamed.reader.Files.Size(), inPlace.reader.Files.Size()) << what;
      EXPECT_EQ(streamed.reader.NumRefs, inPlace.reader.NumRefs) << what;
    }
  }
}

}  // namespace
