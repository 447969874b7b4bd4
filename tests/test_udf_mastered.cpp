// The reader on images made by the mastering tools: which revisions of
// mkudffs it takes, and where it stops on those it refuses.
#include <gtest/gtest.h>

#include <fstream>

#include "Udf/UdfDString.h"
#include "support/TestPaths.h"
#include "support/UdfReaderHarness.h"

using udf_test::UdfMemoryReader;

namespace {

std::vector<uint8_t> ReadImage(const std::string &name) {
  std::ifstream in(TestImagePath(name), std::ios::binary | std::ios::ate);
  std::vector<uint8_t> bytes((size_t)in.tellg());
  in.seekg(0);
  in.read(reinterpret_cast<char *>(bytes.data()), (std::streamsize)bytes.size());
  return bytes;
}

TEST(UdfMastered, MkudffsRevisionsWithFileEntriesOpen) {
  const struct {
    const char *name;
    UInt16 revision;
  } images[] = {{"mkudffs-1.01.img", 0x0101}, {"mkudffs-1.02.img", 0x0102}, {"mkudffs-1.50.img", 0x0150},
                {"mkudffs-2.01-noefe.img", 0x0201}};
  for (const auto &image : images) {
    const char *name = image.name;
    UdfMemoryReader r(ReadImage(name));
    ASSERT_EQ(S_OK, r.Open()) << name;
    EXPECT_EQ(image.revision, r.reader.LogVols[0].UdfRevision) << name;
    EXPECT_TRUE(r.reader.PrimaryVolume.Present) << name;
    EXPECT_EQ(u"MKUDFFS", NArchive::NUdf::DecodeDString(r.reader.PrimaryVolume.VolumeId,
                                                         r.reader.PrimaryVolume.VolumeId[31])) << name;
    EXPECT_EQ(11, r.reader.SectorSizeLog);
    EXPECT_EQ(1u, r.reader.LogVols.Size());
    EXPECT_EQ(u"MKUDFFS", r.reader.GetVolumeName());
    EXPECT_EQ(1u, r.reader.Files.Size()) << name;  // the root alone
  }
}

TEST(UdfMastered, ExtendedFileEntriesAndVirtualPartitionsAreRefused) {
  for (const char *name : {"mkudffs-2.00.img", "mkudffs-2.01.img"}) {
    UdfMemoryReader r(ReadImage(name));
    ASSERT_EQ(S_FALSE, r.Open()) << name;
    // The root's entry is an Extended File Entry.
    EXPECT_EQ(1u, r.reader.Items.Size()) << name;
    EXPECT_EQ(1u, r.reader.Files.Size()) << name;
  }
  // The BD-R image has its anchor at sector 256 only.
  UdfMemoryReader noAnchor(ReadImage("mkudffs-2.50-bdr.img"));
  EXPECT_EQ(S_FALSE, noAnchor.Open());
  EXPECT_EQ(0u, noAnchor.reader.Partitions.Size());
  // With the anchor copied to its end: its second map is a virtual one.
  UdfMemoryReader virtualMap(ReadImage("mkudffs-2.50-bdr-anchor-last.img"));
  EXPECT_EQ(S_FALSE, virtualMap.Open());
  ASSERT_EQ(1u, virtualMap.reader.LogVols.Size());
  EXPECT_EQ(1u, virtualMap.reader.LogVols[0].PartitionMaps.Size());
}

TEST(UdfMastered, GenisoimageBridgeHasOneItemAndReferencePerEntry) {
  UdfMemoryReader r(ReadImage("udf-bridge.iso"));
  ASSERT_EQ(S_OK, r.Open());
  // 26 entries and the root; one item each, one reference each.
  EXPECT_EQ(27u, r.reader.Files.Size());
  EXPECT_EQ(27u, r.reader.Items.Size());
  EXPECT_EQ(27u, r.reader.LogVols[0].FileSets[0].Refs.Size());
  EXPECT_EQ(u"UDF BRIDGE", r.reader.GetVolumeName());
}

}  // namespace
