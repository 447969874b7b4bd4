// The UDF volume structure: where the anchor is looked for, the volume
// descriptor sequence and its limits, partition binding, the file set
// descriptor, progress and failures of the stream.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "support/UdfImageBuilder.h"
#include "support/UdfReaderHarness.h"

using namespace udf_image;
using udf_test::FaultyStream;
using udf_test::UdfMemoryReader;

namespace {

// The size of a sector in every image built from a default Volume. The sectors made by hand below
// and the byte offsets into finished images rest on it, so it must agree with the builder's
// default; the 256-byte volumes do not use it.
const uint32_t kSector = 2048;

// The valid image that most tests start from. It is returned as fields, not bytes, so that a test
// can spoil one thing before Build. AddTree comes first because the file set needs the root block
// it returns.
Volume GoodVolume() {
  Volume v;
  v.fileSet.rootBlock = AddTree(v, Dir(u"", {File(u"a.txt", "hello")}));
  return v;
}

// Seals a changed descriptor again, with the identifier and CRC length it has.
void Reseal(Bytes &d) { SealTag(d, (uint16_t)(d[0] | d[1] << 8), 0, TagFault::None, d[10] | d[11] << 8); }

// One row of the table, with two chances to alter the image: change edits the fields before Build,
// and changeBytes, if set, edits the finished bytes. FailReason::None stands for an open that
// succeeds.
struct VolumeCase {
  const char *name;
  std::function<void(Volume &)> change;
  FailReason reason;
  std::function<void(Bytes &)> changeBytes = nullptr;
};

// googletest finds this by argument-dependent lookup and prints the row's name in failure messages
// instead of the object's raw bytes.
void PrintTo(const VolumeCase &c, std::ostream *os) { *os << c.name; }

// Logical volumes i = 1.. mapping partitions numbered i that lie where
// partition 0 lies, so that each reads the same file set.
void AddVolumesSharingThePartition(Volume &v, unsigned count) {
  // The count includes the volume already present, so 64 adds 63. Each added volume gets a
  // partition number of its own, because a partition claimed by two volumes is refused.
  for (unsigned i = 1; i < count; i++) {
    PartitionFields p;
    p.number = (uint16_t)i;
    p.start = v.partitionStart;
    v.partitions.push_back(p);
    LogicalVolumeFields lv;
    lv.maps[0].partitionNumber = (uint16_t)i;
    v.logicalVolumes.push_back(lv);
  }
}

// Partition maps of the given lengths, map i naming partition i, all of
// them where partition 0 lies: any map that parses binds.
void SetMapLengths(Volume &v, std::vector<uint8_t> lengths) {
  v.logicalVolumes[0].maps.clear();
  for (uint16_t i = 0; i < lengths.size(); i++) {
    MapFields m;
    // A 2048-byte sector leaves 1608 bytes for maps, which start at byte 440 of the logical volume
    // descriptor. Six maps of 255 and one of 77 take 1607 and fit, while seven of 255 take 1785
    // and do not. With 74 and 4 the last map ends exactly at the sector's end, but is too short to
    // hold a type 1 map's partition number.
    m.length = lengths[i];
    m.partitionNumber = i;
    v.logicalVolumes[0].maps.push_back(m);
    // Partition 0 is already in the volume, so only the later numbers need a descriptor.
    if (i > 0)
      v.partitions.push_back(PartitionFields{i});
  }
}

const VolumeCase kVolumeCases[] = {
    {"good", [](Volume &) {}, FailReason::None},
    {"no anchor in the last sector", [](Volume &v) { v.writeAnchor = false; }, FailReason::NoSignature},
    {"anchor with a bad checksum", [](Volume &v) { v.anchorFault = TagFault::Checksum; }, FailReason::NoSignature},
    {"anchor at sector 256 only", [](Volume &v) { v.writeAnchor = false; v.AllocBlocks(300); }, FailReason::NoSignature,
     [](Bytes &image) {
       Bytes anchor(kSector, 0);
       Put32(anchor, 20, 16);
       // The tag is properly sealed, its CRC covering the 496 bytes after the 16-byte tag, so only
       // its place can be the reason for the refusal. The 300 blocks allocated above make the
       // image long enough to hold sector 256.
       SealTag(anchor, 2, 256, TagFault::None, 496);
       std::copy(anchor.begin(), anchor.end(), image.begin() + 256 * kSector);
     }},
    {"sequence runs off the end of the image", [](Volume &) {}, FailReason::Truncated,
     [](Bytes &image) {
       // The anchor names itself: skipped, and the next sector is past the end.
       Bytes anchor(image.end() - kSector, image.end());
       Put32(anchor, 20, (uint32_t)(image.size() / kSector - 1));
       // Without new sums the anchor itself would be refused, and the case would end in
       // NoSignature before the sequence is read.
       Reseal(anchor);
       std::copy(anchor.begin(), anchor.end(), image.end() - kSector);
     }},
    {"sequence descriptor with a bad tag",
     [](Volume &v) { v.editSequence = [](std::vector<Bytes> &s) { s[0][20] ^= 1; }; }, FailReason::TagCrc},
    {"sequence without a terminator, then a bad sector",
     [](Volume &v) { v.editSequence = [](std::vector<Bytes> &s) { s.back() = Bytes(kSector, 0xEE); }; }, FailReason::TagChecksum},
    {"other descriptors are skipped",
     [](Volume &v) {
       v.editSequence = [](std::vector<Bytes> &s) {
         Bytes primary(kSector, 0);
         SealTag(primary, 1, 0, TagFault::None, 496);
         s.insert(s.begin(), primary);
       };
     },
     FailReason::None},
    {"64 partition descriptors",
     [](Volume &v) {
       // Moves the partition back to make room for the longer sequence: 64 partition descriptors,
       // a logical volume and a terminator take 66 sectors.
       v.partitionStart = 100;
       for (uint16_t n = 1; n < 64; n++)
         v.partitions.push_back(PartitionFields{n});
     },
     FailReason::None},
    {"65 partition descriptors",
     [](Volume &v) {
       v.partitionStart = 100;
       // Numbers 1 to 64 join partition 0, which makes 65, one over the limit.
       for (uint16_t n = 1; n < 65; n++)
         v.partitions.push_back(PartitionFields{n});
     },
     FailReason::TooManyEntries},
    {"64 logical volumes",
     [](Volume &v) {
       v.partitionStart = 200;
       AddVolumesSharingThePartition(v, 64);
     },
     FailReason::None},
    {"65 logical volumes",
     [](Volume &v) {
       v.partitionStart = 200;
       AddVolumesSharingThePartition(v, 64);
       // Only a volume is added here, since a 65th partition would give the same reason by itself.
       // The copy maps partition 1 a second time, yet TooManyEntries is expected, so the count has
       // to be checked before partitions are bound.
       v.logicalVolumes.push_back(v.logicalVolumes[1]);
     },
     FailReason::TooManyEntries},
    {"block size 511", [](Volume &v) { v.logicalVolumes[0].blockSize = 511; }, FailReason::BadBlockSize},
    {"block size 2^30 in an image of a few blocks",
     [](Volume &v) {
       v.editSequence = [](std::vector<Bytes> &s) {
         // s[1] is the logical volume descriptor, and its block size is at byte 212. The value
         // 2^30 is the largest accepted, so the open gets past this check and fails later, on a
         // file entry.
         Put32(s[1], 212, 1u << 30);
         Reseal(s[1]);
       };
     },
     FailReason::BadFileEntry},
    {"block size 2^30 + 1",
     [](Volume &v) {
       v.editSequence = [](std::vector<Bytes> &s) {
         Put32(s[1], 212, (1u << 30) + 1);
         Reseal(s[1]);
       };
     },
     FailReason::BadBlockSize},
    {"64 partition maps, one per partition",
     [](Volume &v) {
       v.partitionStart = 100;
       // The default map has to go, or partition 0 would be named twice.
       v.logicalVolumes[0].maps.clear();
       for (uint16_t n = 0; n < 64; n++) {
         if (n > 0)
           v.partitions.push_back(PartitionFields{n});
         MapFields m;
         m.partitionNumber = n;
         v.logicalVolumes[0].maps.push_back(m);
       }
     },
     FailReason::None},
    {"65 partition maps", [](Volume &v) { v.logicalVolumes[0].numMaps = 65; }, FailReason::TooManyEntries},
    {"seven long maps inside the sector", [](Volume &v) { SetMapLengths(v, {255, 255, 255, 255, 255, 255, 77}); },
     FailReason::None},
    {"map running past the sector", [](Volume &v) { SetMapLengths(v, {255, 255, 255, 255, 255, 255, 255}); },
     FailReason::BadDescriptor},
    {"map header past the sector", [](Volume &v) { SetMapLengths(v, {255, 255, 255, 255, 255, 255, 77, 6}); },
     FailReason::BadDescriptor},
    {"map of 4 bytes at the end of the sector",
     [](Volume &v) { SetMapLengths(v, {255, 255, 255, 255, 255, 255, 74, 4}); }, FailReason::BadDescriptor},
    {"type 2 map", [](Volume &v) { v.logicalVolumes[0].maps[0].type = 2; }, FailReason::UnsupportedPartitionMap},
    {"one map of length 0", [](Volume &v) { SetMapLengths(v, {0}); }, FailReason::None},
    {"map of length 0 is read again and claims its partition twice",
     [](Volume &v) {
       SetMapLengths(v, {0});
       // One map is written but two are counted. The row above has the same map counted once, and
       // opens.
       v.logicalVolumes[0].numMaps = 2;
     },
     FailReason::BadPartitionReference},
    {"map names a partition number no descriptor has",
     [](Volume &v) { v.logicalVolumes[0].maps[0].partitionNumber = 9; }, FailReason::BadPartitionReference},
    {"two logical volumes map one partition",
     [](Volume &v) { v.logicalVolumes.push_back(v.logicalVolumes[0]); }, FailReason::BadPartitionReference},
    {"file set location of 511 bytes", [](Volume &v) { v.logicalVolumes[0].fileSetLength = 511; }, FailReason::BadDescriptor},
    {"file set location of 512 bytes", [](Volume &v) { v.logicalVolumes[0].fileSetLength = 512; }, FailReason::None},
    {"file set outside its partition", [](Volume &v) { v.logicalVolumes[0].fileSetBlock = 100000; }, FailReason::ExtentOutsidePartition},
    {"file set with a bad CRC", [](Volume &v) { v.fileSet.fault = TagFault::Crc; }, FailReason::TagCrc},
    {"file set descriptor of another kind", [](Volume &v) { v.fileSet.tagId = 257; }, FailReason::TagIdentifier},
    {"file set partition reference beyond the maps",
     [](Volume &v) { v.logicalVolumes[0].fileSetPartitionRef = 1; }, FailReason::BadPartitionReference},
    {"file set claiming nearly 2^30 bytes of a partition claiming 4 GiB",
     [](Volume &v) {
       // 2^21 sectors of 2048 bytes are 4 GiB, so the file set's extent fits its partition and
       // only the check against the image's real size can refuse it.
       v.partitions[0].length = 1 << 21;
       // An extent's length has 30 bits, the top two of the field being its type, so this is the
       // largest whole number of sectors it can state.
       v.logicalVolumes[0].fileSetLength = (1u << 30) - 2048;
     },
     FailReason::ExtentOutsideImage},
};

class UdfVolumeCases : public ::testing::TestWithParam<VolumeCase> {};

TEST_P(UdfVolumeCases, OpenResult) {
  Volume v = GoodVolume();
  GetParam().change(v);
  Bytes image = v.Build();
  // An empty std::function tests as false, so rows that leave changeBytes out use the image as
  // built.
  if (GetParam().changeBytes)
    GetParam().changeBytes(image);
  UdfMemoryReader r(image);
  EXPECT_EQ(GetParam().reason == FailReason::None ? S_OK : S_FALSE, r.Open());
  // Checked for good rows too, so a successful open must leave no reason behind. Comparing texts
  // makes a mismatch readable.
  EXPECT_STREQ(FailReasonText(GetParam().reason), FailReasonText(r.reader.Failure));
}

// Each row becomes a test of its own, and googletest requires the names to be distinct.
INSTANTIATE_TEST_SUITE_P(Table, UdfVolumeCases, ::testing::ValuesIn(kVolumeCases),
                         udf_test::CaseName());

TEST(UdfVolume, SectorSizeFromTheLastSector) {
  UdfMemoryReader big(GoodVolume().Build());
  ASSERT_EQ(S_OK, big.Open());
  EXPECT_EQ(11, big.reader.SectorSizeLog);

  // 256-byte sectors: the anchor is found in the last 256 bytes, and a
  // sequence of partitions alone opens.
  Volume small(256);
  small.logicalVolumes.clear();
  small.writeFileSet = false;
  small.AllocBlocks(1);
  UdfMemoryReader r(small.Build());
  ASSERT_EQ(S_OK, r.Open());
  // 2^8 is 256.
  EXPECT_EQ(8, r.reader.SectorSizeLog);
  EXPECT_EQ(1u, r.reader.Partitions.Size());
  EXPECT_EQ(0u, r.reader.Files.Size());

  // A logical volume descriptor's fields beyond byte 256 were never read.
  Volume withVolume(256);
  // This volume keeps its logical volume descriptor, whose file set location ends at byte 264 and
  // whose maps start at byte 440, both outside a 256-byte sector.
  withVolume.fileSet.rootBlock = AddTree(withVolume, Dir(u"", {}));
  UdfMemoryReader refused(withVolume.Build());
  EXPECT_EQ(S_FALSE, refused.Open());
  EXPECT_EQ(FailReason::BadDescriptor, refused.reader.Failure);
}

TEST(UdfVolume, TooSmallForASectorFailsBeforeAnyRead) {
  FaultyStream *stream = new FaultyStream(Bytes(1000, 0));
  CRefPtr<IInStream> holder = stream;
  UdfMemoryReader r({});
  EXPECT_EQ(S_FALSE, r.Open(stream));
  EXPECT_EQ(FailReason::NoSignature, r.reader.Failure);
  EXPECT_EQ(0u, stream->reads);
}

TEST(UdfVolume, PartitionsWithoutLogicalVolumeOpenEmpty) {
  Volume v = GoodVolume();
  v.logicalVolumes.clear();
  v.writeFileSet = false;
  UdfMemoryReader r(v.Build());
  ASSERT_EQ(S_OK, r.Open());
  // The total is reported once even though no partition is claimed, and is then 0.
  EXPECT_EQ(std::vector<UInt64>{0}, r.progress.totals);
  EXPECT_EQ(0u, r.reader.LogVols.Size());
  EXPECT_EQ(0u, r.reader.Items.Size());
  EXPECT_EQ(0u, r.reader.Files.Size());
}

TEST(UdfVolume, TotalCountsClaimedPartitionsOnce) {
  Volume v = GoodVolume();
  const uint32_t contentSectors = 40;
  v.partitions[0].length = contentSectors;
  // An unclaimed partition, and a second descriptor with number 0 that
  // binding passes over.
  v.partitions.push_back(PartitionFields{7, 0, 1000});
  // The fields are number, start and length. The lengths 1000 and 3000 would show up in the total
  // if either partition were counted.
  v.partitions.push_back(PartitionFields{0, 0, 3000});
  // Starts where partition 0 does, so the second volume finds the same file set under another
  // partition number.
  PartitionFields second{1, v.partitionStart, 30};
  v.partitions.push_back(second);
  LogicalVolumeFields lv;
  lv.maps[0].partitionNumber = 1;
  v.logicalVolumes.push_back(lv);
  UdfMemoryReader r(v.Build());
  ASSERT_EQ(S_OK, r.Open());
  // (40 + 30) * 2048 = 143360 bytes. Sectors shared by two claimed partitions count for both.
  EXPECT_EQ(std::vector<UInt64>{(contentSectors + 30) * (UInt64)kSector}, r.progress.totals);
  ASSERT_EQ(4u, r.reader.Partitions.Size());
  EXPECT_EQ(0, r.reader.Partitions[0].VolumeIndex);
  EXPECT_EQ(-1, r.reader.Partitions[1].VolumeIndex);
  EXPECT_EQ(-1, r.reader.Partitions[2].VolumeIndex);
  EXPECT_EQ(1, r.reader.Partitions[3].VolumeIndex);
  // The map keeps the partition's place in Partitions, which is 3, not its number, which is 1.
  EXPECT_EQ(3, r.reader.LogVols[1].PartitionMaps[0].PartitionIndex);
  EXPECT_EQ(1u, r.reader.LogVols[1].FileSets.Size());
}

TEST(UdfVolume, ProgressAndStreamCodesEndTheOpen) {
  const Bytes image = GoodVolume().Build();
  {
    UdfMemoryReader r(image);
    r.progress.totalResult = (HRESULT)0x80004004;
    EXPECT_EQ((HRESULT)0x80004004, r.Open());
    EXPECT_EQ(FailReason::Cancelled, r.reader.Failure);
  }
  {
    FaultyStream *stream = new FaultyStream(image);
    CRefPtr<IInStream> holder = stream;
    stream->seekEndError = (HRESULT)0x80070006;
    UdfMemoryReader r({});
    EXPECT_EQ((HRESULT)0x80070006, r.Open(stream));
    EXPECT_EQ(FailReason::ReadError, r.reader.Failure);
  }
  for (int failing = 0; failing < 3; failing++) {
    FaultyStream *stream = new FaultyStream(image);
    CRefPtr<IInStream> holder = stream;
    stream->failingRead = failing;
    UdfMemoryReader r({});
    EXPECT_EQ(stream->readError, r.Open(stream)) << "read " << failing;
    EXPECT_EQ(FailReason::ReadError, r.reader.Failure) << "read " << failing;
  }
}

TEST(UdfVolume, ExceptionClearsTheModel) {
  const Volume v = GoodVolume();
  const Bytes image = v.Build();
  FaultyStream *stream = new FaultyStream(image);
  CRefPtr<IInStream> holder = stream;
  stream->throwInstead = true;
  // The root's File Entry: thrown while the tree is read.
  stream->failingOffset = (Int64)(v.partitionStart + v.fileSet.rootBlock) * v.BlockSize();
  UdfMemoryReader r({});
  EXPECT_EQ(S_FALSE, r.Open(stream));
  EXPECT_EQ(0u, r.reader.Partitions.Size());
  EXPECT_EQ(0u, r.reader.LogVols.Size());
  EXPECT_EQ(0u, r.reader.Items.Size());
  EXPECT_EQ(0u, r.reader.Files.Size());
  EXPECT_EQ(0, r.reader.NumRefs);
  EXPECT_EQ(FailReason::OutOfMemory, r.reader.Failure);
}

}  // namespace
