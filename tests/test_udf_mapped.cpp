// Reading every revision on crafted images: trees in metadata, sparable and
// virtual partitions with the faults that matter, Extended File Entries,
// chains of allocation extents, and damaged entries left out with their
// reason while the rest of the tree stays.
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "Udf/UdfDString.h"
#include "support/UdfImageBuilder.h"
#include "support/UdfMappedImages.h"
#include "support/UdfReaderHarness.h"

using namespace udf_image;
using udf_test::UdfMemoryReader;
using NArchive::NUdf::CItem;

namespace {

// The letters repeat every 26 bytes, which doesn't divide 2048, so the three blocks start with
// different letters: 'a', 'k' and 'u'. Blocks read in the wrong order therefore change the text.
std::string Big() {
  std::string s;
  for (int i = 0; i < 5000; i++)
    s += (char)('a' + i * 7 % 26);
  return s;
}

// The part sizes add up to the 5000 bytes of Big: 2048 + 2048 + 904. With one file at the top and
// one in a directory, a listing needs both nested paths and data in several parts.
Node SmallTree() {
  Node big = File(u"big.bin", Big());
  big.partSizes = {2048, 2048, 904};
  return Dir(u"", {File(u"a.txt", "hello"), Dir(u"d", {big})});
}

// path -> data ("/" for directories), as ReadData gives them.
std::map<std::string, std::string> Listing(UdfMemoryReader &r) {
  std::map<std::string, std::string> out;
  const auto &refs = r.reader.LogVols[0].FileSets[0].Refs;
  std::vector<std::string> paths(refs.Size());
  // Reference 0 is the root: its path stays empty and it isn't listed. A parent must come before
  // its children in Refs, because its path is looked up here while theirs is built.
  for (unsigned i = 1; i < refs.Size(); i++) {
    const auto &file = r.reader.Files[(unsigned)refs[i].FileIndex];
    std::string name;
    // Narrowing each character is enough for the plain ASCII names these tests use.
    for (const char16_t c : NArchive::NUdf::FileName(file.Identifier.Data(), file.Identifier.Size()))
      name += (char)c;
    paths[i] = paths[(unsigned)refs[i].Parent].empty() ? name : paths[(unsigned)refs[i].Parent] + "/" + name;
    const CItem &item = *r.reader.GetItemOfFile(refs[i].FileIndex);
    // A directory gets an empty buffer, so its ReadData call asks for 0 bytes and must still
    // succeed.
    std::string data(item.IsDir() ? 0 : (size_t)item.Size, '\0');
    UInt32 done = 0;
    EXPECT_EQ(FailReason::None, r.reader.ReadData(item, 0, &data[0], (UInt32)data.size(), done)) << paths[i];
    // Cut to what was really delivered, so a short read shows up as shorter data and not as
    // trailing zeros.
    data.resize(done);
    out[paths[i]] = item.IsDir() ? "/" : data;
  }
  return out;
}

const std::map<std::string, std::string> kSmallTree = {{"a.txt", "hello"}, {"d", "/"}, {"d/big.bin", Big()}};

TEST(UdfMapped, TreesInMappedPartitionsListWithTheirBytes) {
  const struct {
    const char *what;
    Bytes image;
  } cases[] = {
      {"metadata partition", MetadataImage(SmallTree())},
      {"sparable partition, packet moved", SparableImage(SmallTree())},
      {"virtual partition, 2.00 table", VatImage(SmallTree())},
      {"virtual partition, 1.50 table", VatImage(SmallTree(), VatFault::Layout150)},
  };
  // Each image is opened by two fresh readers. The first must give the same tree whatever mapping
  // lies between the blocks and the image; the second must stop at the map itself.
  for (const auto &c : cases) {
    UdfMemoryReader all(c.image);
    ASSERT_EQ(S_OK, all.OpenAllRevisions()) << c.what << ": " << FailReasonText(all.reader.Failure);
    EXPECT_EQ(kSmallTree, Listing(all)) << c.what;
    // The exports refuse every type 2 map.
    UdfMemoryReader exports(c.image);
    EXPECT_EQ(S_FALSE, exports.Open()) << c.what;
    EXPECT_EQ(FailReason::UnsupportedPartitionMap, exports.reader.Failure) << c.what;
  }
}

// FailReason::None marks the cases where a good second copy, or a good second table, is enough:
// the open succeeds and the tree is complete. This holds for a single damaged entry inside the
// metadata as well as for a damaged metadata file. Where no good copy is left, the open fails with
// the given reason.
TEST(UdfMapped, FaultsOfTheMappingTables) {
  const struct {
    const char *what;
    Bytes image;
    FailReason reason;
  } cases[] = {
      {"metadata file damaged, mirror good", MetadataImage(SmallTree(), MetadataFault::MainEntry), FailReason::None},
      {"root entry damaged in the metadata, good in the mirror",
       MetadataImage(SmallTree(), MetadataFault::MainCopyRoot), FailReason::None},
      {"metadata file and mirror damaged", MetadataImage(SmallTree(), MetadataFault::BothEntries),
       FailReason::BadMetadataFile},
      {"first sparing table points outside, second good", SparableImage(SmallTree(), SparingFault::FirstTableOutside),
       FailReason::None},
      {"both sparing tables point outside", SparableImage(SmallTree(), SparingFault::BothTablesOutside),
       FailReason::BadSparingTable},
      {"virtual allocation table larger than the image", VatImage(SmallTree(), VatFault::LargerThanImage),
       FailReason::ExtentOutsideImage},
      {"no virtual allocation table", VatImage(SmallTree(), VatFault::Missing), FailReason::BadVirtualTable},
  };
  for (const auto &c : cases) {
    UdfMemoryReader r(c.image);
    EXPECT_EQ(c.reason == FailReason::None ? S_OK : S_FALSE, r.OpenAllRevisions()) << c.what;
    EXPECT_STREQ(FailReasonText(c.reason), FailReasonText(r.reader.Failure)) << c.what;
    // Listing reads the first logical volume and its file set, so it is called only where the open
    // is expected to succeed.
    if (c.reason == FailReason::None) {
      EXPECT_EQ(kSmallTree, Listing(r)) << c.what;
    }
  }
}

// The block is allocated first because the entry is made with its own block number. The number
// returned is what directory entries use to name it.
uint32_t PutEntry(Volume &v, const FileEntry &fe) {
  const uint32_t block = v.AllocBlocks(1);
  v.PutBlocks(block, MakeFileEntry(fe, v.BlockSize(), block));
  return block;
}

// A file of three data blocks whose descriptors run on through allocation
// extent descriptors; loop makes the last one lead back to the first.
uint32_t FileThroughAllocationExtents(Volume &v, const std::string &data, bool loop) {
  // For Big the chain runs from the File Entry (block 0 of the data, then on to first) to first
  // (block 1, then on to second) and to second (block 2). The data must be longer than 4096 bytes
  // and at most 6144, or the three blocks don't fit it.
  std::vector<uint32_t> blocks;
  for (int i = 0; i < 3; i++) {
    blocks.push_back(v.AllocBlocks(1));
    v.PutBlocks(blocks.back(), Bytes(data.begin() + i * 2048, data.begin() + std::min<size_t>(data.size(), (i + 1) * 2048)));
  }
  // Both are allocated before either is written, since the first descriptor has to name the second
  // one's block.
  const uint32_t first = v.AllocBlocks(1), second = v.AllocBlocks(1);
  // What is left after two full blocks: 5000 - 4096 = 904 bytes.
  const uint32_t tail = (uint32_t)data.size() - 4096;
  v.PutBlocks(first, MakeAllocationExtent({Extent{2048, blocks[1]}, Extent{2048, second, 0, kNextExtent}},
                                          Alloc::Short, 2048, first));
  // In the looped file the extents already cover all the data when the chain turns back. The entry
  // is refused all the same, so the reader can't just stop following once it has enough bytes.
  std::vector<Extent> last = {Extent{tail, blocks[2]}};
  if (loop)
    last.push_back(Extent{2048, first, 0, kNextExtent});
  v.PutBlocks(second, MakeAllocationExtent(last, Alloc::Short, 2048, second));
  FileEntry fe;
  fe.extended = true;
  fe.size = data.size();
  fe.extents = {Extent{2048, blocks[0]}, Extent{2048, first, 0, kNextExtent}};
  return PutEntry(v, fe);
}

// One directory mixes entries that stay with entries that can't be used, each for a different
// reason. The open must succeed, list the former and record the latter on the directory's item.
TEST(UdfMapped, ExtendedEntriesAllocationExtentsAndDamagedEntries) {
  Volume v;
  const uint32_t root = v.AllocBlocks(1);
  const std::string data = Big();
  const uint32_t chained = FileThroughAllocationExtents(v, data, false);
  const uint32_t looped = FileThroughAllocationExtents(v, data, true);
  FileEntry damaged;
  damaged.fault = TagFault::Crc;
  FileEntry stream;
  stream.fileType = 13;  // a stream directory is no entry of the tree
  FileEntry fifo;
  fifo.fileType = 9;
  fifo.extended = true;
  const uint32_t fifoBlock = PutEntry(v, fifo);
  FileEntry device;
  device.fileType = 6;
  device.extendedAttributes = DeviceAttributes(8, 17);
  v.PutDirectory(root, {v.ParentEntry(root), v.Entry(u"chained", chained), v.Entry(u"looped", looped),
                        v.Entry(u"damaged", PutEntry(v, damaged)), v.Entry(u"stream", PutEntry(v, stream)),
                        v.Entry(u"fifo", fifoBlock), v.Entry(u"outside", 900000),
                        v.Entry(u"sda1", PutEntry(v, device))});
  v.fileSet.rootBlock = root;
  const Bytes image = v.Build();

  UdfMemoryReader r(image);
  ASSERT_EQ(S_OK, r.OpenAllRevisions()) << FailReasonText(r.reader.Failure);
  const std::map<std::string, std::string> listing = Listing(r);
  // The fifo and the device stay in the tree, with no data.
  EXPECT_EQ((std::map<std::string, std::string>{{"chained", data}, {"fifo", ""}, {"sda1", ""}}), listing);
  const CItem &rootItem = *r.reader.GetItemOfFile(0);
  // Listed in the order of the directory's entries, as the comparison below goes by index.
  const std::vector<std::pair<std::string, FailReason>> expectedSkips = {
      {"looped", FailReason::AllocationLoop},
      {"damaged", FailReason::TagCrc},
      {"stream", FailReason::UnsupportedFileType},
      {"outside", FailReason::ExtentOutsidePartition}};
  ASSERT_EQ(expectedSkips.size(), rootItem.Skipped.Size());
  for (unsigned i = 0; i < rootItem.Skipped.Size(); i++) {
    // An entry left out still has its identifier in Files, so its name can be reported along with
    // the reason.
    const auto &file = r.reader.Files[(unsigned)rootItem.Skipped[i].FileIndex];
    std::string name;
    for (const char16_t c : NArchive::NUdf::FileName(file.Identifier.Data(), file.Identifier.Size()))
      name += (char)c;
    EXPECT_EQ(expectedSkips[i].first, name);
    EXPECT_STREQ(FailReasonText(expectedSkips[i].second), FailReasonText(rootItem.Skipped[i].Reason)) << name;
  }
  // Entries left out take no reference: after the root at 0 come chained at 1, fifo at 2 and sda1
  // at 3.
  const auto &refs = r.reader.LogVols[0].FileSets[0].Refs;
  EXPECT_EQ(9, r.reader.GetItemOfFile(refs[2].FileIndex)->IcbTag.FileType);
  const CItem &sda1 = *r.reader.GetItemOfFile(refs[3].FileIndex);
  EXPECT_EQ(6, sda1.IcbTag.FileType);
  // The numbers 8 and 17 come from the extended attributes given to the device's entry above.
  EXPECT_TRUE(sda1.HasDevice);
  EXPECT_EQ(8u, sda1.DeviceMajor);
  EXPECT_EQ(17u, sda1.DeviceMinor);

  // The exports refuse the first Extended File Entry.
  UdfMemoryReader exports(image);
  EXPECT_EQ(S_FALSE, exports.Open());
  EXPECT_EQ(FailReason::ExtendedFileEntry, exports.reader.Failure);
}

// Two entries naming one damaged File Entry: both are left out, the entry
// read once.
TEST(UdfMapped, ADamagedEntryNamedTwiceIsLeftOutTwice) {
  Volume v;
  const uint32_t root = v.AllocBlocks(1);
  FileEntry damaged;
  damaged.fault = TagFault::Checksum;
  const uint32_t block = PutEntry(v, damaged);
  const uint32_t good = v.AddFile(Bytes{'o', 'k'});
  // The good entry stands between the two that share the damaged block, so the second failure is
  // met after an entry that was read well.
  v.PutDirectory(root, {v.ParentEntry(root), v.Entry(u"one", block), v.Entry(u"ok", good), v.Entry(u"two", block)});
  v.fileSet.rootBlock = root;
  UdfMemoryReader r(v.Build());
  ASSERT_EQ(S_OK, r.OpenAllRevisions());
  EXPECT_EQ((std::map<std::string, std::string>{{"ok", "ok"}}), Listing(r));
  const CItem &rootItem = *r.reader.GetItemOfFile(0);
  ASSERT_EQ(2u, rootItem.Skipped.Size());
  EXPECT_EQ(FailReason::TagChecksum, rootItem.Skipped[0].Reason);
  EXPECT_EQ(FailReason::TagChecksum, rootItem.Skipped[1].Reason);
}

// Where the exports find no anchor in the last sector, the reading at every
// revision finds one at 256 or N-256 naming its own sector, in sectors of
// any size.
TEST(UdfMapped, AnchorsAt256AndNMinus256) {
  for (const bool at256 : {true, false}) {
    Volume v;
    v.writeAnchor = false;
    v.fileSet.rootBlock = AddTree(v, SmallTree());
    // Makes the image long enough to tell the two places apart: with 600 sectors N-256 is 344, and
    // it grows with the image.
    v.AllocBlocks(600);
    Bytes image = v.Build();
    // Counted on the finished image, because N-256 depends on its final length.
    const size_t sectors = image.size() / v.sectorSize;
    const uint32_t place = at256 ? 256 : (uint32_t)(sectors - 256);
    Bytes anchor(v.sectorSize, 0);
    // The length and the first sector of the volume descriptor sequence, which is how the reader
    // gets from the anchor to the rest of the volume.
    Put32(anchor, 16, 3 * v.sectorSize);
    Put32(anchor, 20, v.sequenceSector);
    // Sealed after the fields are filled, as the tag's CRC covers the 496 bytes that follow its
    // own 16. The tag carries place as its location; an anchor naming another sector would not
    // count.
    SealTag(anchor, 2, place, TagFault::None, 496);
    std::copy(anchor.begin(), anchor.end(), image.begin() + (long)((size_t)place * v.sectorSize));
    UdfMemoryReader all(image);
    ASSERT_EQ(S_OK, all.OpenAllRevisions()) << place << ": " << FailReasonText(all.reader.Failure);
    EXPECT_EQ(kSmallTree, Listing(all)) << place;
    UdfMemoryReader exports(image);
    EXPECT_EQ(S_FALSE, exports.Open()) << place;
    EXPECT_EQ(FailReason::NoSignature, exports.reader.Failure) << place;
  }
}

}  // namespace
