// One crafted ISO 9660 image per hostile class. Each open and full walk
// through the exports ends within the bounds of HostileOpen.h, refused or
// serving a consistent, bounded tree; where the outcome is fixed it is
// checked.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>

#include "Iso/IsoReader.h"
#include "support/HostileOpen.h"
#include "support/IsoImageBuilder.h"
#include "support/IsoReaderHarness.h"
#include "support/IsoWalkAgreement.h"
#include "support/TestPaths.h"

namespace {

using namespace iso_test;

// Blocks 16 to 19 stay free for the descriptors: primary at 16, then at most a boot record and the
// terminator. The builders count their directory blocks up from here.
const uint32_t kRoot = 20;

// The one-byte name 0 marks a directory's record of itself, as 1 marks its parent. The
// count-and-char constructor is needed, since a "\0" literal would give an empty name.
Record Self(uint32_t block, uint32_t length = kBlock) { return DirRecord(std::string(1, '\0'), block, length); }
Record Parent(uint32_t block) { return DirRecord(std::string(1, '\1'), block, kBlock); }

std::string Numbered(const char *prefix, unsigned i) { return prefix + std::to_string(i); }

// The descriptor set at 16 (with a boot record when a catalog is named),
// the root directory at block 20 holding entries.
void PutVolume(Image &image, const std::vector<Record> &rootEntries, uint32_t rootLength = 0, uint32_t catalog = 0,
               uint32_t rootBlock = kRoot) {
  // The root's own record must state the directory's length, which is known only once the records
  // are laid out. So the directory is written twice: first to learn the length, then with it
  // filled in. The length field has a fixed width, so the second layout matches the first.
  std::vector<Record> root = {Self(rootBlock), Parent(rootBlock)};
  root.insert(root.end(), rootEntries.begin(), rootEntries.end());
  const uint32_t used = image.PutDirectory(rootBlock, root);
  root[0] = Self(rootBlock, used);
  image.PutDirectory(rootBlock, root);
  VolumeFields primary;
  // A nonzero rootLength changes only the descriptor's claim; the root's own record keeps the true
  // length.
  primary.root = Self(rootBlock, rootLength ? rootLength : used);
  // Counts the blocks present at this call, plus one. Content a caller puts afterwards is not
  // included.
  primary.spaceSize = (uint32_t)(image.bytes.size() / kBlock + 1);
  image.PutVolume(16, primary);
  // The terminator follows the last descriptor: block 17 without a catalog, 18 when the boot
  // record takes 17.
  uint32_t next = 17;
  if (catalog)
    image.PutBootRecord(next++, catalog);
  image.PutTerminator(next);
}

// A directory at block holding entries, its parent at parent.
uint32_t PutDir(Image &image, uint32_t block, uint32_t parent, const std::vector<Record> &entries) {
  // The self record claims one block whatever the entries need. The true length is returned, for a
  // caller whose own record must name it.
  std::vector<Record> records = {Self(block), Parent(parent)};
  records.insert(records.end(), entries.begin(), entries.end());
  return image.PutDirectory(block, records);
}

std::vector<uint8_t> LoopToRoot() {
  Image image;
  PutVolume(image, {DirRecord("LOOP", kRoot, kBlock), FileRecord("A.TXT;1", 30, 5)});
  image.Put(30 * kBlock, Bytes("hello"));
  return image.Finish();
}

// The cycle runs 21, 22, 21 and never touches the root, so comparing a directory with the root or
// with itself alone would not find it.
std::vector<uint8_t> LoopToGrandparent() {
  Image image;
  PutDir(image, 21, kRoot, {DirRecord("B", 22, kBlock)});
  PutDir(image, 22, 21, {DirRecord("BACK", 21, kBlock)});
  PutVolume(image, {DirRecord("A", 21, kBlock)});
  return image.Finish();
}

// Directories fill blocks kRoot + 1 to kRoot + levels, each naming the next, and the last holds an
// empty file. Chain(200) uses blocks 21 to 220 and gives 201 directories with the root.
std::vector<uint8_t> Chain(unsigned levels) {
  Image image;
  for (unsigned i = 1; i < levels; i++)
    PutDir(image, kRoot + i, kRoot + i - 1, {DirRecord("D", kRoot + i + 1, kBlock)});
  PutDir(image, kRoot + levels, kRoot + levels - 1, {FileRecord("BOTTOM.TXT;1", 0, 0)});
  PutVolume(image, {DirRecord("D", kRoot + 1, kBlock)});
  return image.Finish();
}

// 100000 directory records naming one extent of 50 files.
std::vector<uint8_t> ManyRecordsOneExtent() {
  Image image;
  // Far enough out that the root cannot run into it: 100000 records of around 40 bytes take some
  // 2000 blocks from block 20.
  const uint32_t shared = 10000;
  std::vector<Record> files;
  for (unsigned i = 0; i < 50; i++)
    files.push_back(FileRecord(Numbered("F", i), 0, 0));
  const uint32_t sharedLength = PutDir(image, shared, kRoot, files);
  std::vector<Record> dirs;
  for (unsigned i = 0; i < 100000; i++)
    dirs.push_back(DirRecord(Numbered("D", i), shared, sharedLength));
  // A walk that followed every record would meet 100000 * 50, or five million, files.
  PutVolume(image, dirs);
  return image.Finish();
}

// Six levels of 40 records each naming the next level's one extent: 40^6
// paths from a few blocks.
std::vector<uint8_t> SharedPowerTree() {
  Image image;
  const unsigned levels = 6;
  // Blocks 21 to 25 each name the next block 40 times and block 26 holds the files. The root's own
  // 40 records, added below, all name block 21.
  for (unsigned level = 1; level <= levels; level++) {
    std::vector<Record> entries;
    for (unsigned i = 0; i < 40; i++)
      entries.push_back(level == levels ? FileRecord(Numbered("F", i), 0, 0)
                                        : DirRecord(Numbered("D", i), kRoot + level + 1, kBlock));
    PutDir(image, kRoot + level, kRoot + level - 1, entries);
  }
  std::vector<Record> top;
  for (unsigned i = 0; i < 40; i++)
    top.push_back(DirRecord(Numbered("D", i), kRoot + 1, kBlock));
  PutVolume(image, top);
  return image.Finish();
}

// 100000 files in one directory: a large but honest tree.
std::vector<uint8_t> WideDirectory() {
  Image image;
  std::vector<Record> files;
  for (unsigned i = 0; i < 100000; i++)
    files.push_back(FileRecord(Numbered("F", i), 0, 0));
  PutVolume(image, files);
  return image.Finish();
}

// Only the volume descriptor lies here, claiming nearly 4 GiB for a root of one block. The reader
// refuses it for its directory budget, not as a truncated image.
std::vector<uint8_t> RootLengthHuge() {
  Image image;
  PutVolume(image, {FileRecord("A.TXT;1", 0, 0)}, 0xFFFFFFFFu);
  return image.Finish();
}

std::vector<uint8_t> FileLengthHuge() {
  Image image;
  PutVolume(image, {FileRecord("BIG.BIN;1", 30, 0xFFFFFFFFu)});
  // These three blocks are all the data behind the 4 GiB claim, so a read may return at most 6144
  // bytes.
  image.Put(30 * kBlock, std::vector<uint8_t>(3 * kBlock, 0x5A));
  return image.Finish();
}

// The extent starts near 4 TiB, an offset that does not fit 32 bits. Opening has to read
// directories, so this image is refused.
std::vector<uint8_t> DirExtentBeyondEnd() {
  Image image;
  PutVolume(image, {DirRecord("FAR", 0x7FFFFFF0u, kBlock)});
  return image.Finish();
}

// Unlike a directory's extent, a file's is not needed to build the tree: the image opens, lists
// the file and yields none of its bytes.
std::vector<uint8_t> FileExtentBeyondEnd() {
  Image image;
  PutVolume(image, {FileRecord("FAR.BIN;1", 0xFFFFFFF0u, 4096)});
  return image.Finish();
}

std::vector<uint8_t> CatalogBeyondEnd() {
  Image image;
  PutVolume(image, {}, 0, 0x00FFFFFFu);
  return image.Finish();
}

// The catalog itself is present and readable; only the image it points to is missing, so the
// volume still opens.
std::vector<uint8_t> BootImageBeyondEnd() {
  Image image;
  BootEntry entry;
  entry.loadRba = 0x7FFFFFFFu;
  image.PutBootCatalog(25, entry);
  PutVolume(image, {}, 0, 25);
  return image.Finish();
}

// A no-emulation entry claiming 65535 virtual sectors: 32 MiB asked, a few
// blocks there.
std::vector<uint8_t> BootSectorCountHuge() {
  Image image;
  BootEntry entry;
  // Virtual sectors are 512 bytes, so the claim is 65535 * 512 = 33553920 bytes.
  entry.sectorCount = 0xFFFF;
  entry.loadRba = 26;
  image.PutBootCatalog(25, entry);
  image.Put(26 * kBlock, std::vector<uint8_t>(2 * kBlock, 0x77));
  PutVolume(image, {}, 0, 25);
  return image.Finish();
}

// 8000 supplementary descriptors before the terminator, the tree after
// them.
std::vector<uint8_t> EndlessDescriptorSet() {
  Image image;
  // With 8000 descriptors at blocks 17 to 8016 and the terminator at 8017, the root goes to block
  // 8018.
  const uint32_t count = 8000, rootBlock = 17 + count + 1;
  PutVolume(image, {FileRecord("A.TXT;1", 0, 0)}, 0, 0, rootBlock);
  VolumeFields supplementary;
  supplementary.type = 2;
  supplementary.root = Self(rootBlock);
  // This must follow PutVolume, which leaves a terminator at block 17: the first supplementary
  // descriptor overwrites it, and the real end of the set is written after the loop.
  for (uint32_t i = 0; i < count; i++)
    image.PutVolume(17 + i, supplementary);
  image.PutTerminator(17 + count);
  return image.Finish();
}

std::string ReachesBottom(const WalkResult &w) {
  return Expect(w.dirs == 201 && w.files == 1, "a 200-level chain walked " + std::to_string(w.dirs) + " dirs");
}

// The root counts as a directory but not as a level, hence the one added to the bound.
std::string ReachesTheDepthBound(const WalkResult &w) {
  return Expect(w.dirs == NArchive::NIso::kMaxDirDepth + 1 && w.files == 1,
                "a chain at the depth bound walked " + std::to_string(w.dirs) + " dirs");
}

// The root is not among the entries, so entries and files match exactly.
std::string WideCounts(const WalkResult &w) {
  return Expect(w.entries == 100000 && w.files == 100000, "walked " + std::to_string(w.entries) + " entries");
}

std::string ReadsStopAtImageEnd(const WalkResult &w) {
  return Expect(w.files == 1 && w.bytesRead <= 3 * (long long)kBlock, "read " + std::to_string(w.bytesRead));
}

std::string ReadsNothing(const WalkResult &w) {
  return Expect(w.files == 1 && w.bytesRead == 0, "read " + std::to_string(w.bytesRead) + " bytes");
}

// Either accepts a refusal or a bounded tree. The names also serve as test names, so they must be
// unique and use only letters, digits and underscores, and RefusalsCarryTheirReason looks cases up
// by them.
const HostileCase kCases[] = {
    {"loop_to_root", LoopToRoot, Outcome::Either, nullptr},
    {"loop_to_grandparent", LoopToGrandparent, Outcome::Either, nullptr},
    {"chain_5000_deep", [] { return Chain(5000); }, Outcome::Either, nullptr},
    {"chain_200_deep", [] { return Chain(200); }, Outcome::Opens, ReachesBottom},
    {"chain_at_depth_bound", [] { return Chain(NArchive::NIso::kMaxDirDepth); }, Outcome::Opens, ReachesTheDepthBound},
    {"chain_past_depth_bound", [] { return Chain(NArchive::NIso::kMaxDirDepth + 1); }, Outcome::Refused, nullptr},
    {"many_records_one_extent", ManyRecordsOneExtent, Outcome::Either, nullptr},
    {"shared_power_tree", SharedPowerTree, Outcome::Either, nullptr},
    {"wide_directory", WideDirectory, Outcome::Opens, WideCounts},
    {"root_length_huge", RootLengthHuge, Outcome::Refused, nullptr},
    {"file_length_huge", FileLengthHuge, Outcome::Opens, ReadsStopAtImageEnd},
    {"dir_extent_beyond_end", DirExtentBeyondEnd, Outcome::Refused, nullptr},
    {"file_extent_beyond_end", FileExtentBeyondEnd, Outcome::Opens, ReadsNothing},
    {"catalog_beyond_end", CatalogBeyondEnd, Outcome::Refused, nullptr},
    {"boot_image_beyond_end", BootImageBeyondEnd, Outcome::Opens, nullptr},
    {"boot_sector_count_huge", BootSectorCountHuge, Outcome::Opens, nullptr},
    {"endless_descriptor_set", EndlessDescriptorSet, Outcome::Either, nullptr},
};

// All cases share one temporary directory, made before the first and removed after the last.
class HostileIso : public ::testing::TestWithParam<HostileCase> {
 protected:
  static void SetUpTestSuite() { dir = new std::string(MakeTempDir("hostile_iso")); }
  static void TearDownTestSuite() {
    std::error_code ignored;
    // The error_code overload keeps a failed cleanup from throwing.
    std::filesystem::remove_all(*dir, ignored);
    delete dir;
  }
  static std::string *dir;
};

std::string *HostileIso::dir = nullptr;

TEST_P(HostileIso, FailsCleanlyQuicklyAndWithinMemory) {
  std::string summary;
  // An empty string means the case passed. EXPECT rather than ASSERT lets the summary print after
  // a failure too.
  EXPECT_EQ("", RunHostileCase(GetParam(), *dir, summary));
  std::printf("%s: %s\n", GetParam().name, summary.c_str());
}

INSTANTIATE_TEST_SUITE_P(Classes, HostileIso, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<HostileCase> &i) { return std::string(i.param.name); });

// The exports' walk and the view's record walk meet every hostile class
// alike: the same records in the same order, or the same refusal.
TEST(HostileIsoWalks, BothDirectoryWalksAgree) {
  for (const HostileCase &c : kCases)
    EXPECT_EQ("", WalkDisagreement(c.make())) << c.name;
}

// Why the reader refuses the classes it refuses: the walk above sees only
// the refusal.
TEST(HostileIsoReasons, RefusalsCarryTheirReason) {
  // Covers every Refused case and the Either cases except endless_descriptor_set, whose outcome
  // stays open.
  const struct {
    const char *name;
    FailReason reason;
  } expected[] = {
      {"loop_to_root", FailReason::DirectoryLoop},
      {"loop_to_grandparent", FailReason::DirectoryLoop},
      {"chain_5000_deep", FailReason::TooDeep},
      {"chain_past_depth_bound", FailReason::TooDeep},
      {"many_records_one_extent", FailReason::SharedExtent},
      {"shared_power_tree", FailReason::SharedExtent},
      {"root_length_huge", FailReason::DirectoryBudget},
      {"dir_extent_beyond_end", FailReason::Truncated},
      {"catalog_beyond_end", FailReason::Truncated},
  };
  for (const auto &e : expected) {
    const HostileCase *c = nullptr;
    for (const HostileCase &k : kCases)
      if (std::string(k.name) == e.name)
        c = &k;
    // Stops a renamed or removed case from being dereferenced as null below.
    ASSERT_NE(nullptr, c) << e.name;
    MemoryReader m(c->make());
    EXPECT_EQ(S_FALSE, m.Open()) << e.name;
    // Comparing the texts makes a mismatch readable in the test output.
    EXPECT_STREQ(FailReasonText(e.reason), FailReasonText(m.reader.Failure)) << e.name;
  }
}

// The boot image answers of the two boot classes, which the walk only
// bounds.
TEST(HostileIsoBoot, ClaimedBootImagesAreCutOrRefused) {
  const std::string dir = MakeTempDir("hostile_iso_boot");
  const std::string beyond = dir + "/beyond.iso", huge = dir + "/huge.iso";
  ASSERT_TRUE(WriteFile(beyond, BootImageBeyondEnd()));
  const std::vector<uint8_t> hugeBytes = BootSectorCountHuge();
  ASSERT_TRUE(WriteFile(huge, hugeBytes));

  dvd_image_t *image = dvd_image_OpenA(beyond.c_str());
  ASSERT_NE(nullptr, image);
  // The size is answered without the image's data being there; only the read below fails.
  EXPECT_EQ(2048, dvd_image_GetBootImageSize(image));
  std::vector<unsigned char> buffer(2048);
  EXPECT_EQ(-1, dvd_image_GetBootImage(image, buffer.data()));
  dvd_image_Close(image);

  image = dvd_image_OpenA(huge.c_str());
  ASSERT_NE(nullptr, image);
  // The 32 MiB claim is cut to what lies between block 26 and the end of the file.
  const long long expected = (long long)hugeBytes.size() - 26 * kBlock;
  // Must be an ASSERT: the buffer is sized from this value, and the read below fills it.
  ASSERT_EQ(expected, dvd_image_GetBootImageSize(image));
  buffer.assign((size_t)expected, 0);
  EXPECT_EQ(expected, dvd_image_GetBootImage(image, buffer.data()));
  EXPECT_EQ(std::vector<unsigned char>(2 * kBlock, 0x77),
            std::vector<unsigned char>(buffer.begin(), buffer.begin() + 2 * kBlock));
  dvd_image_Close(image);
  std::error_code ignored;
  std::filesystem::remove_all(dir, ignored);
}

}  // namespace
