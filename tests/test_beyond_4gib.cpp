// Sparse images larger than 4 GiB: file data, extents and the El Torito
// load block past the 32-bit byte range must be read from the right
// offsets. The expected bytes depend on their absolute image offset, so a
// read from a truncated offset cannot match.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "dvd_image.h"
#include "support/IsoImageBuilder.h"
#include "support/SparseImage.h"
#include "support/TestPaths.h"
#include "support/UdfImageBuilder.h"

namespace {

const uint64_t k4GiB = 1ull << 32;

// Gives the bytes an image must hold at an absolute offset. The tests use it both to fill the
// image and to work out what a read should return.
std::vector<uint8_t> PatternAt(uint64_t offset, size_t size) {
  std::vector<uint8_t> bytes(size);
  for (size_t i = 0; i < size; i++) {
    const uint64_t o = offset + i;
    // The first term alone would not notice a lost high half: adding 2^32 to o leaves bits 13 to
    // 20 of the product unchanged. The second term does, since offsets from 4 GiB up to 8 GiB have
    // their byte XORed with 71.
    bytes[i] = (uint8_t)((o * 2654435761u) >> 13 ^ (o >> 32) * 71);
  }
  return bytes;
}

// Reads on from the current position until a call returns zero or less. An error therefore looks
// like an early end, and the caller's comparison fails on the length.
std::vector<uint8_t> ReadAll(dvd_file_t *file) {
  std::vector<uint8_t> all;
  char buffer[4096];
  int n;
  while ((n = dvd_image_ReadFile(file, buffer, (int)sizeof buffer)) > 0)
    all.insert(all.end(), buffer, buffer + n);
  return all;
}

// Returns only the bytes that were read, so a short read gives a shorter vector and a failed one
// an empty vector.
std::vector<uint8_t> ReadAt(dvd_file_t *file, long long position, int size) {
  dvd_image_Seek(file, position, 0);
  std::vector<uint8_t> bytes((size_t)size);
  bytes.resize((size_t)std::max(0, dvd_image_ReadFile(file, bytes.data(), size)));
  return bytes;
}

class Beyond4GiB : public ::testing::Test {
 protected:
  void SetUp() override { dir = MakeTempDir("beyond4gib"); }
  void TearDown() override {
    // The overload with an error code does not throw, so a directory that cannot be removed does
    // not fail the test.
    std::error_code ignored;
    std::filesystem::remove_all(dir, ignored);
  }
  // Also checks that the file's length exceeds 4 GiB; a smaller image would let the tests pass
  // without a high offset being used.
  std::string Write(const SparseImage &image, const char *name) {
    const std::string path = dir + "/" + name;
    EXPECT_TRUE(image.WriteFile(path));
    EXPECT_GT(std::filesystem::file_size(path), k4GiB);
    return path;
  }
  std::string dir;
};

// A file wholly past 4 GiB, one that straddles it, and a boot image whose
// load block is exactly the first block at 4 GiB.
TEST_F(Beyond4GiB, IsoExtentsAndLoadBlockPast4GiB) {
  using namespace iso_test;
  // With 2048-byte blocks, block 2097152 starts at 2^32 exactly. CROSS.BIN starts one block
  // earlier, so 2048 of its 6000 bytes lie below the boundary and 3952 above it. FAR.BIN starts at
  // byte 4505600000.
  const uint32_t farBlock = 2200000, crossBlock = 2097151, bootBlock = 2097152;
  const uint32_t farSize = 5000, crossSize = 6000;
  // The 64-bit parameter makes the product 64-bit; 32-bit arithmetic would wrap for these blocks.
  auto offset = [](uint64_t block) { return block * kBlock; };
  Image meta;
  VolumeFields primary;
  primary.spaceSize = farBlock + 3;
  primary.root = DirRecord(std::string(1, '\0'), 20, kBlock);
  meta.PutVolume(16, primary);
  meta.PutBootRecord(17, 21);
  meta.PutTerminator(18);
  BootEntry entry;
  entry.sectorCount = 4;
  entry.loadRba = bootBlock;
  meta.PutBootCatalog(21, entry);
  meta.PutDirectory(20, {DirRecord(std::string(1, '\0'), 20, kBlock), DirRecord(std::string(1, '\1'), 20, kBlock),
                         FileRecord("FAR.BIN;1", farBlock, farSize), FileRecord("CROSS.BIN;1", crossBlock, crossSize)});
  // Three blocks from farBlock hold the 5000 bytes of FAR.BIN, the last data in the image.
  SparseImage image(offset(farBlock + 3));
  image.Put(0, meta.Finish());
  image.Put(offset(farBlock), PatternAt(offset(farBlock), farSize));
  image.Put(offset(crossBlock), PatternAt(offset(crossBlock), crossSize));
  const std::string path = Write(image, "far.iso");

  dvd_image_t *iso = dvd_image_OpenA(path.c_str());
  ASSERT_NE(nullptr, iso);
  dvd_dir_t *top = dvd_image_GetRootDir(iso);
  ASSERT_NE(nullptr, top);
  EXPECT_EQ(2, dvd_image_GetDirChildCount(top));

  dvd_file_t *farFile = dvd_image_OpenFile(top, "FAR.BIN");
  ASSERT_NE(nullptr, farFile);
  EXPECT_EQ((long long)farSize, dvd_image_GetFileSize(farFile));
  EXPECT_EQ(PatternAt(offset(farBlock), farSize), ReadAll(farFile));
  EXPECT_EQ(PatternAt(offset(farBlock) + 4000, 1000), ReadAt(farFile, 4000, 1000));
  dvd_image_CloseFile(farFile);

  dvd_file_t *cross = dvd_image_OpenFile(top, "CROSS.BIN");
  ASSERT_NE(nullptr, cross);
  EXPECT_EQ(PatternAt(offset(crossBlock), crossSize), ReadAll(cross));
  // Position 2038 in the file is ten bytes before 4 GiB, so this single read takes ten bytes from
  // each side.
  EXPECT_EQ(PatternAt(k4GiB - 10, 20), ReadAt(cross, 2038, 20));
  dvd_image_CloseFile(cross);
  dvd_image_CloseDir(top);

  EXPECT_EQ(1, dvd_image_IsoCanBoot(iso));
  // The entry's four sectors are El Torito's 512-byte units, which make 2048 bytes.
  ASSERT_EQ(2048, dvd_image_GetBootImageSize(iso));
  std::vector<uint8_t> boot(2048);
  EXPECT_EQ(2048, dvd_image_GetBootImage(iso, boot.data()));
  // The load block lies inside the straddling file's data.
  EXPECT_EQ(PatternAt(offset(bootBlock), 2048), boot);
  dvd_image_Close(iso);
}

// File data wholly past 4 GiB, data straddling it, and a file whose two
// extents lie on both sides, with the anchor itself past 4 GiB. The
// builder lays out the near blocks; the far data and the anchor are placed
// into the sparse image around them.
TEST_F(Beyond4GiB, UdfFileDataPast4GiB) {
  using namespace udf_image;
  const uint32_t farBlock = 2200000, sector = 2048;
  Volume volume;
  const uint32_t start = volume.partitionStart;
  // Counted from the partition's start, so start is subtracted. The file begins at 2^32 - 4096,
  // with two sectors below the boundary and the third on it.
  const uint32_t crossBlock = (uint32_t)(k4GiB / sector) - start - 2;  // two sectors before 4 GiB
  const uint64_t sectors = start + farBlock + 16;
  // Leaves the image's last sector outside the partition; the anchor goes there.
  volume.partitions[0].length = farBlock + 16 - 1;
  // Turns a partition block into an image offset; extents and AllocBlocks count from the
  // partition's start, while SparseImage counts from byte 0.
  auto offset = [&](uint64_t block) { return (start + block) * sector; };
  // Writes a file entry into a newly allocated block and returns that block for the directory to
  // name. It places no file data.
  auto putEntry = [&](uint64_t size, const std::vector<Extent> &extents) {
    const uint32_t block = volume.AllocBlocks(1);
    FileEntry e;
    e.size = size;
    e.extents = extents;
    volume.PutBlocks(block, MakeFileEntry(e, sector, block));
    return block;
  };
  // Allocated first because the pattern of the near data depends on nearBlock, and the directory
  // is written to root only once the entries' blocks are known.
  const uint32_t root = volume.AllocBlocks(1), nearBlock = volume.AllocBlocks(1);
  const std::vector<uint8_t> farBytes = PatternAt(offset(farBlock), 5000);
  const std::vector<uint8_t> cross = PatternAt(offset(crossBlock), 3 * sector);
  const std::vector<uint8_t> nearBytes = PatternAt(offset(nearBlock), sector);
  const std::vector<uint8_t> tail = PatternAt(offset(farBlock + 8), 1000);
  volume.PutBlocks(nearBlock, nearBytes);
  const uint32_t farEntry = putEntry(5000, {{5000, farBlock}});
  const uint32_t crossEntry = putEntry(3 * sector, {{3 * sector, crossBlock}});
  const uint32_t twoEntry = putEntry(sector + 1000, {{sector, nearBlock}, {1000, farBlock + 8}});
  volume.PutDirectory(root,
                      {volume.ParentEntry(root), volume.Entry(u"far.bin", farEntry),
                       volume.Entry(u"cross.bin", crossEntry), volume.Entry(u"two.bin", twoEntry)},
                      Alloc::Inline);
  volume.fileSet.rootBlock = root;
  volume.logicalVolumes[0].name = u"FAR";
  std::vector<uint8_t> nearPart = volume.Build();
  // The last sector Build returns is the anchor. It is cut off the near part and put into the last
  // sector of the full-size image instead.
  const std::vector<uint8_t> anchor(nearPart.end() - sector, nearPart.end());
  nearPart.resize(nearPart.size() - sector);
  SparseImage image(sectors * sector);
  image.Put(0, nearPart);
  image.Put(offset(farBlock), farBytes);
  image.Put(offset(crossBlock), cross);
  image.Put(offset(farBlock + 8), tail);
  image.Put((sectors - 1) * sector, anchor);
  const std::string path = Write(image, "far.udf");

  dvd_image_t *udf = dvd_image_OpenA(path.c_str());
  ASSERT_NE(nullptr, udf);
  char label[16] = {};
  dvd_image_GetVolume(udf, label, sizeof label);
  EXPECT_STREQ("FAR", label);
  dvd_dir_t *top = dvd_image_GetRootDir(udf);
  ASSERT_NE(nullptr, top);
  EXPECT_EQ(3, dvd_image_GetDirChildCount(top));

  dvd_file_t *f = dvd_image_OpenFile(top, "far.bin");
  ASSERT_NE(nullptr, f);
  EXPECT_EQ(5000, dvd_image_GetFileSize(f));
  EXPECT_EQ(farBytes, ReadAll(f));
  // Asks for 2000 bytes where only 904 are left, so the read must stop at the file's end.
  EXPECT_EQ(std::vector<uint8_t>(farBytes.begin() + 4096, farBytes.end()), ReadAt(f, 4096, 2000));
  dvd_image_CloseFile(f);

  f = dvd_image_OpenFile(top, "cross.bin");
  ASSERT_NE(nullptr, f);
  EXPECT_EQ(cross, ReadAll(f));
  // Seven bytes before 4 GiB and seven after it.
  EXPECT_EQ(PatternAt(k4GiB - 7, 14), ReadAt(f, 2 * sector - 7, 14));
  dvd_image_CloseFile(f);

  f = dvd_image_OpenFile(top, "two.bin");
  ASSERT_NE(nullptr, f);
  std::vector<uint8_t> both = nearBytes;
  both.insert(both.end(), tail.begin(), tail.end());
  EXPECT_EQ(both, ReadAll(f));
  // The first extent ends at 2048, so this range takes 48 bytes from the near extent and 52 from
  // the far one.
  std::vector<uint8_t> across(both.begin() + 2000, both.begin() + 2100);
  EXPECT_EQ(across, ReadAt(f, 2000, 100));
  dvd_image_CloseFile(f);

  dvd_image_CloseDir(top);
  dvd_image_Close(udf);
}

}  // namespace
