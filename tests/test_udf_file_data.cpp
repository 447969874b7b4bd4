// The UDF adapter's files through the exports: the shared position, seek
// arithmetic, reads across extents, inline data, the information length,
// unrecorded extents, and dates.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <memory>

#include "platform/Platform.h"
#include "support/IsoExportImage.h"
#include "support/UdfImageBuilder.h"

using iso_test::ExportImage;
using iso_test::ReadToEnd;
using namespace udf_image;

namespace {

// Bytes whose value tells their offset in the file.
Bytes Pattern(size_t size, uint8_t salt = 0) {
  Bytes b(size);
  // The i * 7 term alone repeats after 256 bytes, so equal offsets in two blocks would look alike.
  // The i / 251 term breaks that: offset 0 gives 0 but offset 2048 gives 8, and a read from the
  // wrong block shows. The salt makes a second, distinguishable pattern.
  for (size_t i = 0; i < size; i++)
    b[i] = (uint8_t)(i * 7 + i / 251 + salt);
  return b;
}

// The range is not checked: from + count must stay within the data.
std::string Str(const Bytes &b, size_t from, size_t count) {
  return std::string(b.begin() + (long)from, b.begin() + (long)(from + count));
}

// Seeks to an absolute position and returns what one read delivers. A negative result becomes an
// empty string, so callers cannot tell a failure from the end of the file.
std::string ReadAt(dvd_file_t *file, long long position, int size) {
  dvd_image_Seek(file, position, 0);
  // The buffer has at least one byte, which also keeps a negative size from turning into a huge
  // length. The read below still gets the size as the caller gave it.
  std::string out((size_t)std::max(size, 1), '\0');
  const int got = dvd_image_ReadFile(file, &out[0], size);
  out.resize((size_t)(got < 0 ? 0 : got));
  return out;
}

// Owns an opened image and one file in it. The destructor's body runs before the members are
// destroyed, so the file is closed while its image still exists.
struct FileImage {
  std::unique_ptr<ExportImage> udf;
  dvd_file_t *file = nullptr;
  ~FileImage() {
    // The file stays null when OpenEntry stopped at a failed assertion.
    if (file)
      dvd_image_CloseFile(file);
  }
};

// The root holds one file "f" with the given entry; the data blocks the
// entry names are allocated by `place`, which gets the volume.
void OpenEntry(FileImage &out, const std::function<FileEntry(Volume &)> &place, const char *tag) {
  // The ASSERT macros return from the function they stand in, which is why OpenEntry returns void
  // and fills `out`. A failure here does not stop the calling test by itself.
  Volume v;
  const uint32_t root = v.AllocBlocks(1);
  // The callback runs before the entry's own block is allocated, so data blocks come first and the
  // entry can already name them.
  const FileEntry fe = place(v);
  const uint32_t block = v.AllocBlocks(1);
  v.PutBlocks(block, MakeFileEntry(fe, v.BlockSize(), block));
  v.PutDirectory(root, {v.ParentEntry(root), v.Entry(u"f", block)});
  v.fileSet.rootBlock = root;
  out.udf.reset(new ExportImage(v.Build(), tag));
  ASSERT_NE(nullptr, out.udf->root);
  out.file = dvd_image_OpenFile(out.udf->root, "f");
  ASSERT_NE(nullptr, out.file);
}

// Data in fresh blocks, one extent per part.
FileEntry Parts(Volume &v, const Bytes &data, const std::vector<uint32_t> &parts, uint64_t size) {
  // The size is passed apart from the parts so that tests can make the information length disagree
  // with the sum of the extents.
  FileEntry fe;
  fe.size = size;
  size_t done = 0;
  for (const uint32_t part : parts) {
    // One block more than needed is reserved: a part of 2048 bytes takes two blocks, and so does
    // one of 100. Successive extents are therefore not adjacent, and a read that simply ran on
    // past an extent's end would return wrong bytes.
    const uint32_t block = v.AllocBlocks((part + 2047) / 2048 + 1);
    // The end is clamped to the data but the start is not, so the parts before this one must not
    // add up to more than the data.
    v.PutBlocks(block, Bytes(data.begin() + (long)done, data.begin() + (long)std::min(data.size(), done + part)));
    fe.extents.push_back(Extent{part, block});
    done += part;
  }
  return fe;
}

TEST(UdfFileData, ReadsCrossExtentBoundaries) {
  const Bytes data = Pattern(4196);
  FileImage f;
  OpenEntry(f, [&](Volume &v) { return Parts(v, data, {2048, 2048, 100}, 4196); }, "udf-extents");
  EXPECT_EQ(4196, dvd_image_GetFileSize(f.file));
  // Bytes 1000 to 3999 cross from the first extent into the second at 2048.
  EXPECT_EQ(Str(data, 1000, 3000), ReadAt(f.file, 1000, 3000));
  // From 4000 there are 96 bytes left in the second extent and 100 in the third, so a request for
  // 500 gets 196.
  EXPECT_EQ(Str(data, 4000, 196), ReadAt(f.file, 4000, 500));
  // Offset 0 from origin 1 moves nothing and reports the position, which the short read advanced
  // by 196 and not by 500.
  EXPECT_EQ(4196, dvd_image_Seek(f.file, 0, 1));
  EXPECT_EQ("", ReadAt(f.file, 4196, 10));
  EXPECT_EQ(Str(data, 0, 4196), ReadAt(f.file, 0, 1 << 20));
  EXPECT_EQ("", ReadAt(f.file, 0, 0));
  EXPECT_EQ("", ReadAt(f.file, 0, -5));
}

TEST(UdfFileData, SeekHasNoClampingAndCountsBackFromTheEnd) {
  const Bytes data = Pattern(100);
  FileImage f;
  OpenEntry(f, [&](Volume &v) { return Parts(v, data, {100}, 100); }, "udf-seek");
  char buffer[16];
  // The steps build on each other, as each read moves the position for the next. After seeking to
  // 40, reading 16 leaves 56, so 5 from there is 61; that read leaves 77, and -77 leads to 0.
  // Origin 2 subtracts the offset: 10 gives 90 and -10 gives 110. The unknown origin 5 leaves the
  // position at 16.
  const struct {
    long long offset;
    int origin;
    long long position;
    int readable;
  } steps[] = {
      {10, 2, 90, 10},  {-10, 2, 110, 0}, {-1, 0, -1, 0}, {40, 0, 40, 16},
      {5, 1, 61, 16},   {-77, 1, 0, 16},  {3, 5, 16, 16}, {0, 2, 100, 0},
  };
  for (const auto &s : steps) {
    EXPECT_EQ(s.position, dvd_image_Seek(f.file, s.offset, s.origin)) << s.offset << " " << s.origin;
    // Positions before the start or past the end are accepted by the seek, and it is the read that
    // then delivers 0 bytes.
    EXPECT_EQ(s.readable, dvd_image_ReadFile(f.file, buffer, 16)) << s.offset << " " << s.origin;
  }
}

TEST(UdfFileData, HandlesOnOneEntryShareItsPosition) {
  const Bytes data = Pattern(100);
  FileImage f;
  OpenEntry(f, [&](Volume &v) { return Parts(v, data, {100}, 100); }, "udf-shared");
  dvd_file_t *second = dvd_image_OpenFile(f.udf->root, "f");
  ASSERT_NE(nullptr, second);
  char buffer[10];
  EXPECT_EQ(10, dvd_image_ReadFile(f.file, buffer, 10));
  EXPECT_EQ(10, dvd_image_ReadFile(second, buffer, 10));
  // The second handle continues at byte 10, where the first one stopped, so the position belongs
  // to the entry and not to the handle.
  EXPECT_EQ(Str(data, 10, 10), std::string(buffer, 10));
  dvd_image_CloseFile(second);
  // Closing keeps the position; opening again puts it back to 0.
  EXPECT_EQ(20, dvd_image_Seek(f.file, 0, 1));
  dvd_file_t *third = dvd_image_OpenFile(f.udf->root, "f");
  // The reset is observed through the first handle, which was not touched by the call that opened
  // the third.
  EXPECT_EQ(0, dvd_image_Seek(f.file, 0, 1));
  dvd_image_CloseFile(third);
}

TEST(UdfFileData, InlineDataStopAtTheInformationLength) {
  auto inlineOf = [](uint64_t size) {
    // The size is captured by value because the returned function is called after inlineOf has
    // returned.
    return [size](Volume &) {
      FileEntry fe;
      fe.alloc = Alloc::Inline;
      // Fifty bytes are embedded whatever the size says, so 20 tests an information length below
      // the data and 80 one above it.
      fe.inlineData = Pattern(50);
      fe.size = size;
      return fe;
    };
  };
  FileImage f;
  OpenEntry(f, inlineOf(20), "udf-inline");
  EXPECT_EQ(20, dvd_image_GetFileSize(f.file));
  // The length of 20 leaves 15 bytes from offset 5, although 45 more are stored there.
  EXPECT_EQ(Str(Pattern(50), 5, 15), ReadAt(f.file, 5, 100));
  EXPECT_EQ("", ReadAt(f.file, 20, 100));

  FileImage whole;
  OpenEntry(whole, inlineOf(80), "udf-inline-short");
  // With a length of 80 the stored 50 bytes are the limit, and the missing 30 are not filled in.
  EXPECT_EQ(Str(Pattern(50), 0, 50), ReadAt(whole.file, 0, 100));
}

TEST(UdfFileData, ExtentReadsStopAtTheInformationLengthAndTheExtents) {
  const Bytes data = Pattern(6000);
  FileImage longer;
  // The extents hold 6000 bytes, but the length of 3000 ends the file in the middle of the first
  // one.
  OpenEntry(longer, [&](Volume &v) { return Parts(v, data, {4096, 1904}, 3000); }, "udf-size");
  EXPECT_EQ(Str(data, 0, 3000), ReadAt(longer.file, 0, 8000));
  EXPECT_EQ(Str(data, 2990, 10), ReadAt(longer.file, 2990, 8000));

  FileImage shorter;
  OpenEntry(shorter, [&](Volume &v) { return Parts(v, data, {2048, 100}, 9000); }, "udf-extents-end");
  // The reported size is the recorded information length, even though the extents hold just 2048 +
  // 100 = 2148 bytes.
  EXPECT_EQ(9000, dvd_image_GetFileSize(shorter.file));
  EXPECT_EQ(Str(data, 0, 2148), ReadAt(shorter.file, 0, 9000));
}

// Allocated or not, an extent never recorded reads as zeros; a
// continuation of the allocation descriptors is no file data and ends it.
TEST(UdfFileData, UnrecordedExtentsReadAsZerosAndAContinuationEndsTheData) {
  const Bytes data = Pattern(3000);
  FileImage f;
  OpenEntry(f,
            [&](Volume &v) {
              FileEntry fe = Parts(v, data, {2048}, 100000);
              // These blocks hold a salted, non-zero pattern. If a read followed one of the
              // extents below to its block, the result would show bytes other than zero.
              const uint32_t elsewhere = Parts(v, Pattern(3000, 99), {3000}, 0).extents[0].block;
              fe.extents.push_back(Extent{1000, elsewhere, 0, kNotRecorded});
              // This block number lies far outside the partition. The extent still yields 500
              // zeros, so an unallocated extent's location must not be looked up or checked.
              fe.extents.push_back(Extent{500, 1u << 29, 0, kNotAllocated});
              fe.extents.push_back(Extent{2048, elsewhere, 0, kNextExtent});
              // An ordinary extent after the continuation shows that reading stops there and does
              // not skip over it.
              fe.extents.push_back(Extent{3000, elsewhere});
              return fe;
            },
            "udf-unrecorded");
  const std::string all = ReadAt(f.file, 0, 100000);
  // The zeros are the 1000 and 500 bytes of the two unrecorded extents. The remaining length up to
  // 100000 is not padded.
  EXPECT_EQ(Str(data, 0, 2048) + std::string(1500, '\0'), all);
  // The extents before the continuation end at 2048 + 1000 + 500 = 3548, which leaves 700 bytes
  // from 2848 and starts the read inside an unrecorded extent.
  EXPECT_EQ(std::string(700, '\0'), ReadAt(f.file, 2848, 100000));
}

TEST(UdfFileData, AnExtentOutsideItsPartitionEndsTheRead) {
  const Bytes data = Pattern(2048);
  FileImage f;
  OpenEntry(f,
            [&](Volume &v) {
              FileEntry fe = Parts(v, data, {2048}, 5000);
              // 2048 + 2952 equals the size of 5000, so nothing but the location of this extent
              // can end the read early.
              fe.extents.push_back(Extent{2952, 1u << 29});
              return fe;
            },
            "udf-outside");
  EXPECT_EQ(Str(data, 0, 2048), ReadAt(f.file, 0, 5000));
  // The position moves by the bytes delivered, so it stops at the start of the unreadable extent.
  EXPECT_EQ(2048, dvd_image_Seek(f.file, 0, 1));
  EXPECT_EQ("", ReadAt(f.file, 3000, 100));
}

// Inside a partition that claims more than the image holds, but past the
// image's end: the part cannot be read, and the read ends before it.
TEST(UdfFileData, AnExtentPastTheImageEndEndsTheRead) {
  const Bytes data = Pattern(2048);
  Volume v;
  const uint32_t root = v.AllocBlocks(1);
  FileEntry fe = Parts(v, data, {2048}, 5000);
  fe.extents.push_back(Extent{2952, 100000});
  const uint32_t block = v.AllocBlocks(1);
  v.PutBlocks(block, MakeFileEntry(fe, v.BlockSize(), block));
  v.PutDirectory(root, {v.ParentEntry(root), v.Entry(u"f", block)});
  v.fileSet.rootBlock = root;
  // The partition claims 1048576 blocks, so block 100000 passes the partition check and the read
  // fails at the image's end instead.
  v.partitions[0].length = 1 << 20;
  ExportImage udf(v.Build(), "udf-past-end");
  ASSERT_NE(nullptr, udf.root);
  dvd_file_t *file = dvd_image_OpenFile(udf.root, "f");
  ASSERT_NE(nullptr, file);
  // Bytes already gathered from the good extent are returned; the failing one does not turn the
  // whole call into an error.
  EXPECT_EQ(Str(data, 0, 2048), ReadAt(file, 0, 5000));
  EXPECT_EQ(2048, dvd_image_Seek(file, 0, 1));
  dvd_image_CloseFile(file);
}

TEST(UdfFileData, ADirectoryOpenedAsAFileIsEmpty) {
  Volume v;
  // The directory has an entry, so its recorded data are not empty and the size of 0 below must
  // come from its being a directory.
  v.fileSet.rootBlock = AddTree(v, Dir(u"", {Dir(u"sub", {File(u"in", "data")})}));
  ExportImage udf(v.Build(), "udf-dir-as-file");
  ASSERT_NE(nullptr, udf.root);
  dvd_file_t *dir = dvd_image_OpenFile(udf.root, "sub");
  ASSERT_NE(nullptr, dir);
  EXPECT_EQ(0, dvd_image_GetFileSize(dir));
  EXPECT_EQ("", ReadToEnd(dir));
  dvd_image_CloseFile(dir);
}

// Builds the expected value from the date down to the second. Centiseconds and zone are left out
// on purpose, because the exports are expected to ignore both. The conversion's result is not
// checked, so pass a valid date.
NPlatform::FileTime TimeOf(const Timestamp &t) {
  NPlatform::SystemTime st = {};
  st.wYear = t.year;
  st.wMonth = t.month;
  st.wDay = t.day;
  st.wHour = t.hour;
  st.wMinute = t.minute;
  st.wSecond = t.second;
  NPlatform::FileTime ft = {0, 0};
  NPlatform::SystemTimeToFileTime(&st, &ft);
  return ft;
}

// The exports return _FILETIME while TimeOf returns the platform layer's own type, so the two
// halves are compared field by field.
bool operator==(const _FILETIME &a, const NPlatform::FileTime &b) {
  return a.dwLowDateTime == b.dwLowDateTime && a.dwHighDateTime == b.dwHighDateTime;
}

TEST(UdfFileData, DatesAreTheModificationTimesAsRecorded) {
  Timestamp rootTime, fileTime, subTime, noDate;
  rootTime.year = 2010;
  rootTime.month = 6;
  rootTime.day = 15;
  rootTime.hour = 12;
  rootTime.minute = 30;
  rootTime.second = 45;
  fileTime = rootTime;
  // The centiseconds and the zone below are the only differences from rootTime, so comparing the
  // file's date with TimeOf(rootTime) proves that neither changes the result.
  fileTime.centiseconds = 99;
  fileTime.typeAndZone = 0x1000 | 120;  // UTC+2, not applied
  subTime.year = 1999;
  // Month 0 cannot be converted; the file still opens and its date comes back as zero.
  noDate.month = 0;
  Node file = File(u"f", "x");
  file.modified = fileTime;
  Node bad = File(u"bad", "y");
  bad.modified = noDate;
  Node sub = Dir(u"sub", {});
  sub.modified = subTime;
  Node root = Dir(u"", {file, bad, sub});
  root.modified = rootTime;
  Volume v;
  v.fileSet.rootBlock = AddTree(v, root);
  ExportImage udf(v.Build(), "udf-dates");
  ASSERT_NE(nullptr, udf.root);
  EXPECT_TRUE(dvd_image_GetDirDate(udf.root) == TimeOf(rootTime));
  dvd_file_t *f = dvd_image_OpenFile(udf.root, "f");
  EXPECT_TRUE(dvd_image_GetFileDate(f) == TimeOf(rootTime));
  dvd_image_CloseFile(f);
  dvd_file_t *b = dvd_image_OpenFile(udf.root, "bad");
  EXPECT_TRUE(dvd_image_GetFileDate(b) == (NPlatform::FileTime{0, 0}));
  dvd_image_CloseFile(b);
  dvd_dir_t *s = dvd_image_OpenDir(udf.root, "sub");
  EXPECT_TRUE(dvd_image_GetDirDate(s) == TimeOf(subTime));
  dvd_image_CloseDir(s);
}

}  // namespace
