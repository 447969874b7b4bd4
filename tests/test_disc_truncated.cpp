// Images shorter than their volumes claim: each tree says how many bytes
// its volume spans, so that a cut image can be told from a whole one, and
// the entries a cut leaves out are named with their reasons.
#include <gtest/gtest.h>

#include <algorithm>

#include "support/DiscViewTest.h"
#include "support/IsoImageBuilder.h"
#include "support/UdfImageBuilder.h"

using namespace disc;
using disc_test::OpenBytes;

namespace {

// ISO 9660 with a file at each end, its volume claiming blocks blocks.
std::vector<uint8_t> IsoImage(uint32_t blocks) {
  iso_test::Image image;
  image.Put((uint64_t)21 * iso_test::kBlock, "first", 5);
  image.Put((uint64_t)30 * iso_test::kBlock, "last", 4);
  image.PutDirectory(20, {iso_test::DirRecord(std::string(1, '\0'), 20, iso_test::kBlock),
                          iso_test::DirRecord(std::string(1, '\1'), 20, iso_test::kBlock),
                          iso_test::FileRecord("FIRST.TXT;1", 21, 5), iso_test::FileRecord("LAST.TXT;1", 30, 4)});
  iso_test::VolumeFields v;
  v.spaceSize = blocks;
  v.root = iso_test::DirRecord(std::string(1, '\0'), 20, iso_test::kBlock);
  image.PutVolume(16, v);
  image.PutTerminator(17);
  image.Block(30);
  return image.Finish();
}

TEST(DiscTruncated, IsoTreesSayTheSizeTheirVolumeClaims) {
  const struct {
    uint32_t claimed;  // blocks
    size_t keep;       // bytes of the image kept
    bool lastReadable;
  } cases[] = {
      {31, 31 * 2048, true},   // whole
      {40, 31 * 2048, true},   // claims more than is there: truncated
      {31, 30 * 2048 + 2, false},  // cut inside the last file
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(testing::Message() << c.claimed << " blocks claimed, " << c.keep << " bytes kept");
    std::vector<uint8_t> bytes = IsoImage(c.claimed);
    bytes.resize(c.keep);
    auto m = OpenBytes(bytes);
    ASSERT_TRUE(m.disc);
    const TreeInfo *info = m.disc->InfoOf(TreeKind::Iso9660);
    ASSERT_TRUE(info && info->served);
    EXPECT_EQ(info->claimedSize, (uint64_t)c.claimed * 2048);
    EXPECT_EQ(m.disc->ImageSize(), c.keep);
    EXPECT_TRUE(info->skipped.empty());
    const Tree *t = m.disc->GetTree(TreeKind::Iso9660);
    EXPECT_EQ(disc_test::ReadAll(*t, *t->Find("FIRST.TXT")), "first");
    EXPECT_EQ(disc_test::ReadAll(*t, *t->Find("LAST.TXT")) == "last", c.lastReadable);
  }
  // No Joliet, no Rock Ridge: nothing to tell of them.
  auto m = OpenBytes(IsoImage(31));
  EXPECT_EQ(m.disc->InfoOf(TreeKind::Joliet), nullptr);
  EXPECT_EQ(m.disc->InfoOf(TreeKind::RockRidge), nullptr);
}

// UDF whose partition starts past sector 256, with an anchor there too, so
// that the volume is found after its end is cut off; ten files in the
// root, each entry and its data after the one before.
std::vector<uint8_t> UdfImage(uint64_t &partitionEnd) {
  udf_image::Volume v;
  v.partitionStart = 300;
  std::vector<udf_image::Node> files;
  for (int i = 0; i < 10; i++)
    files.push_back(udf_image::File(u"f" + std::u16string(1, (char16_t)(u'0' + i)), std::string(6000, 'a' + i)));
  // The root inline in its entry, the first block: before any file.
  v.fileSet.rootBlock = udf_image::AddTree(v, udf_image::Dir(u"", files, udf_image::Alloc::Inline));
  std::vector<uint8_t> image = v.Build();
  partitionEnd = image.size() - 2048;  // the last sector holds the anchor
  udf_image::Bytes anchor(image.end() - 2048, image.end());
  udf_image::SealTag(anchor, 2, 256, udf_image::TagFault::None, 512 - 16);
  std::copy(anchor.begin(), anchor.end(), image.begin() + 256 * 2048);
  return image;
}

TEST(DiscTruncated, ACutUdfVolumeClaimsItsPartitionAndNamesWhatItLeftOut) {
  uint64_t end = 0;
  const std::vector<uint8_t> whole = UdfImage(end);
  {
    auto m = OpenBytes(whole);
    const TreeInfo *info = m.disc->InfoOf(TreeKind::Udf);
    ASSERT_TRUE(info && info->served);
    EXPECT_EQ(info->claimedSize, end);
    EXPECT_LE(info->claimedSize, m.disc->ImageSize());
    EXPECT_TRUE(info->skipped.empty());
    EXPECT_EQ(info->entries, 10u);
  }
  // Cut halfway through the partition: the later files' entries are gone.
  std::vector<uint8_t> cut(whole.begin(), whole.begin() + (long)(300 * 2048 + (end - 300 * 2048) / 2));
  auto m = OpenBytes(cut);
  ASSERT_TRUE(m.disc) << m.result.message;
  const TreeInfo *info = m.disc->InfoOf(TreeKind::Udf);
  ASSERT_TRUE(info && info->served) << (info ? info->reason : "");
  EXPECT_EQ(info->claimedSize, end);
  EXPECT_GT(info->claimedSize, m.disc->ImageSize());
  EXPECT_FALSE(info->skipped.empty());
  EXPECT_EQ(info->entries + info->skipped.size(), 10u);
  for (const std::string &s : info->skipped)
    EXPECT_EQ(s.compare(0, 1, "f"), 0) << s;  // "fN: reason", from the root
}

}  // namespace
