// One crafted UDF image per hostile class. Each open and full walk through
// the exports ends within the bounds of HostileOpen.h, refused or serving
// a consistent, bounded tree; where the outcome is fixed it is checked.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>

#include "support/HostileOpen.h"
#include "support/TestPaths.h"
#include "support/UdfCraft.h"

namespace {

using namespace udf_craft;

const uint32_t kRootBlock = 1;

std::string Numbered(const char *prefix, unsigned i) { return prefix + std::to_string(i); }

std::vector<uint8_t> LoopToRoot() {
  UdfVolume v(24);
  v.PutDirectory(kRootBlock, kRootBlock, {{"loop", kRootBlock, kCharDir}, {"a.txt", 2}});
  v.PutFile(2, 10, {'h', 'i'});
  v.Finish();
  return v.image.Flatten();
}

std::vector<uint8_t> LoopToGrandparent() {
  UdfVolume v(24);
  v.PutDirectory(kRootBlock, kRootBlock, {{"a", 2, kCharDir}});
  v.PutDirectory(2, kRootBlock, {{"b", 3, kCharDir}});
  v.PutDirectory(3, 2, {{"back", 2, kCharDir}});
  v.Finish();
  return v.image.Flatten();
}

// Directories nested levels deep below the root, a file at the bottom.
std::vector<uint8_t> Chain(unsigned levels) {
  UdfVolume v(8 + levels + 8);
  for (unsigned i = 0; i < levels; i++)
    v.PutDirectory(kRootBlock + i, i ? kRootBlock + i - 1 : kRootBlock, {{"d", kRootBlock + i + 1, kCharDir}});
  v.PutDirectory(kRootBlock + levels, kRootBlock + levels - 1, {{"bottom.txt", kRootBlock + levels + 1}});
  v.PutFile(kRootBlock + levels + 1, 0, {});
  v.Finish();
  return v.image.Flatten();
}

// Every directory holds two entries for the next one: 2^levels paths from
// a block per level.
std::vector<uint8_t> SharedPowerTree(unsigned levels) {
  UdfVolume v(8 + levels + 8);
  for (unsigned i = 0; i < levels; i++)
    v.PutDirectory(kRootBlock + i, kRootBlock,
                   {{"a", kRootBlock + i + 1, kCharDir}, {"b", kRootBlock + i + 1, kCharDir}});
  v.PutDirectory(kRootBlock + levels, kRootBlock, {{"f", kRootBlock + levels + 1}});
  v.PutFile(kRootBlock + levels + 1, 0, {});
  v.Finish();
  return v.image.Flatten();
}

// 40000 entries for one directory of 50 files: two million paths from two
// megabytes of directory entries.
std::vector<uint8_t> ManyEntriesOneDirectory() {
  const uint32_t shared = 2, filesAt = 3, dataAt = 100;
  std::vector<Entry> dirs;
  for (unsigned i = 0; i < 40000; i++)
    dirs.push_back({Numbered("d", i), shared, kCharDir});
  std::vector<Entry> files;
  for (unsigned i = 0; i < 50; i++)
    files.push_back({Numbered("f", i), filesAt});
  const size_t dirBlocks = DirectoryData(0, 0, dirs).size() / kSector + 1;
  UdfVolume v(8 + dataAt + dirBlocks + 8);
  v.PutDirectory(kRootBlock, kRootBlock, dirs, dataAt);
  v.PutDirectory(shared, kRootBlock, files, 50);
  v.PutFile(filesAt, 0, {});
  v.Finish();
  return v.image.Flatten();
}

// 100000 files in one directory: a large but honest tree.
std::vector<uint8_t> WideDirectory() {
  std::vector<Entry> files;
  for (unsigned i = 0; i < 100000; i++)
    files.push_back({Numbered("f", i), 2});
  const size_t dirBlocks = DirectoryData(0, 0, files).size() / kSector + 1;
  UdfVolume v(8 + 10 + dirBlocks + 8);
  v.PutDirectory(kRootBlock, kRootBlock, files, 10);
  v.PutFile(2, 0, {});
  v.Finish();
  return v.image.Flatten();
}

// The File Set Descriptor claims a gigabyte in a partition that claims four
// billion sectors, in an image of a few blocks.
std::vector<uint8_t> FileSetLengthHuge() {
  UdfVolume v(24);
  v.partitionLength = 0xFFFFFFF0u;
  v.fileSetLength = 0x3FFFF800u;
  v.PutDirectory(kRootBlock, kRootBlock, {});
  v.Finish();
  return v.image.Flatten();
}

// A directory whose one extent claims a gigabyte.
std::vector<uint8_t> DirectoryLengthHuge() {
  UdfVolume v(24);
  v.partitionLength = 0xFFFFFFF0u;
  v.PutDirectory(kRootBlock, kRootBlock, {{"big", 2, kCharDir}});
  v.Put(2, FileEntry(2, kTypeDir, 0x3FFFF800u, {{0x3FFFF800u, 3}}));
  v.Finish();
  return v.image.Flatten();
}

// A file claiming a terabyte in 234 extents of a gigabyte each.
std::vector<uint8_t> FileExtentsHuge() {
  UdfVolume v(24);
  v.partitionLength = 0xFFFFFFF0u;
  std::vector<Extent> extents(234, Extent{0x3FFFF800u, 3});
  v.PutDirectory(kRootBlock, kRootBlock, {{"big.bin", 2}});
  v.Put(2, FileEntry(2, kTypeFile, 1ull << 40, extents));
  v.Put(3, std::vector<uint8_t>(3 * kSector, 0x5A));
  v.Finish();
  return v.image.Flatten();
}

// 5000 descriptors of an unknown kind before the sequence runs out.
std::vector<uint8_t> EndlessSequence() {
  UdfVolume v(5000 + 40);
  v.partitionStart = 5000 + 8;
  v.partitionLength = 24;
  v.sequenceSector = 5;
  for (uint32_t s = 5; s < 5005; s++) {
    std::vector<uint8_t> d(512, 0);
    Seal(d, 4, s);
    v.image.Put((uint64_t)s * kSector, d);
  }
  v.PutDirectory(kRootBlock, kRootBlock, {});
  v.Finish();
  // The terminator the sequence would have reached is moved out of its way.
  v.image.Put(4 * kSector, std::vector<uint8_t>(512, 0));
  return v.image.Flatten();
}

std::vector<uint8_t> EntryPartitionRefOutOfRange() {
  UdfVolume v(24);
  Entry farEntry{"far.txt", 2};
  farEntry.partitionRef = 7;
  v.PutDirectory(kRootBlock, kRootBlock, {farEntry});
  v.PutFile(2, 10, {'x'});
  v.Finish();
  return v.image.Flatten();
}

std::vector<uint8_t> FileSetPartitionRefOutOfRange() {
  UdfVolume v(24);
  v.fileSetPartitionRef = 0xFFFF;
  v.PutDirectory(kRootBlock, kRootBlock, {});
  v.Finish();
  return v.image.Flatten();
}

std::vector<uint8_t> IcbBeyondPartition() {
  UdfVolume v(24);
  v.PutDirectory(kRootBlock, kRootBlock, {{"far.txt", 0x7FFFFFF0u}});
  v.Finish();
  return v.image.Flatten();
}

std::vector<uint8_t> FileDataBeyondPartition() {
  UdfVolume v(24);
  v.PutDirectory(kRootBlock, kRootBlock, {{"far.bin", 2}});
  v.Put(2, FileEntry(2, kTypeFile, 4096, {{4096, 0x7FFFFFF0u}}));
  v.Finish();
  return v.image.Flatten();
}

// The partition claims far more than the image holds, and the directory
// entry's file entry lies past the end of the image inside it.
std::vector<uint8_t> IcbBeyondImageEnd() {
  UdfVolume v(24);
  v.partitionLength = 0xFFFFFFF0u;
  v.PutDirectory(kRootBlock, kRootBlock, {{"far.txt", 1000000}});
  v.Finish();
  return v.image.Flatten();
}

std::vector<uint8_t> SequenceBeyondImageEnd() {
  UdfVolume v(24);
  v.sequenceSector = 0xFFFFFFF0u;
  v.PutDirectory(kRootBlock, kRootBlock, {});
  v.Finish();
  return v.image.Flatten();
}

// Entries are read down to 1023 levels below the root: a chain of 1022
// directories holds its file at that depth.
std::string ReachesTheDepthBound(const WalkResult &w) {
  return Expect(w.dirs == 1023 && w.files == 1, "a chain at the depth bound walked " + std::to_string(w.dirs) + " dirs");
}

std::string ReachesBottom(const WalkResult &w) {
  return Expect(w.dirs == 201 && w.files == 1, "a 200-level chain walked " + std::to_string(w.dirs) + " dirs");
}

std::string WideCounts(const WalkResult &w) {
  return Expect(w.entries == 100000 && w.files == 100000, "walked " + std::to_string(w.entries) + " entries");
}

std::string ReadsStopAtImageEnd(const WalkResult &w) {
  return Expect(w.files == 1 && w.bytesRead <= 8 * (long long)kSector, "read " + std::to_string(w.bytesRead));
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

}  // namespace
