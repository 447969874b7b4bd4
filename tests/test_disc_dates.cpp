// Dates through the disc view: the offset from Greenwich each ISO 9660 date
// carries is applied where ECMA-119 allows it (-48..+52 quarter hours) and
// taken as UTC elsewhere, as genisoimage writes 160 for dates from 2038 on.
#include <gtest/gtest.h>

#include "support/DiscViewTest.h"
#include "support/IsoImageBuilder.h"
#include "support/SystemUseBuilder.h"

using namespace disc;
using namespace iso_test;
using disc_test::OpenBytes;

namespace {

const uint32_t kRoot = 20;
// 2038-02-01 12:30:45 UTC.
const int64_t kWhen = 2148640245;

// A Rock Ridge root holding one file whose record date, short TF stamp and
// long TF stamp are 2038-02-01 12:30:45 at the given offset; the volume's
// creation date carries it too.
std::vector<uint8_t> DatedImage(int8_t offset) {
  Image image;
  Record self = DirRecord(std::string(1, '\0'), kRoot, kBlock);
  self.systemUse = Join({Sp(), Er("RRIP_1991A")});
  Record file = FileRecord("SHORT;1", 0, 0);
  file.date.year = 138;
  file.date.month = 2;
  file.date.day = 1;
  file.date.gmtOffset = offset;
  file.systemUse = Join({Nm(0, "short"), Px(0100644, 1, 0, 0), Tf(0x02, {ShortStamp(138, 2, 1, 12, 30, 45, offset)})});
  Record longForm = file;
  longForm.id = Bytes("LONG;1");
  longForm.systemUse =
      Join({Nm(0, "long"), Px(0100644, 1, 0, 0), Tf(0x82, {LongStamp("2038020112304500", offset)})});
  image.PutDirectory(kRoot, {self, DirRecord(std::string(1, '\1'), kRoot, kBlock), file, longForm});
  VolumeFields v;
  v.spaceSize = 30;
  v.root = DirRecord(std::string(1, '\0'), kRoot, kBlock);
  v.creation = "2038020112304500";
  v.creationOffset = offset;
  image.PutVolume(16, v);
  image.PutTerminator(17);
  image.Block(29);
  return image.Finish();
}

TEST(DiscDates, ZonesOutOfRangeAreTakenAsUtcAndOthersApplied) {
  const struct {
    int8_t offset;
    int64_t seconds;  // the moment the view gives
  } cases[] = {
      {0, kWhen},
      {-96, kWhen},  // genisoimage's 160
      {53, kWhen},
      {-49, kWhen},
      {127, kWhen},
      {52, kWhen - 52 * 15 * 60},
      {-48, kWhen + 48 * 15 * 60},
      {4, kWhen - 3600},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(testing::Message() << "offset " << (int)c.offset);
    auto m = OpenBytes(DatedImage(c.offset));
    ASSERT_TRUE(m.disc);
    const Tree *plain = m.disc->GetTree(TreeKind::Iso9660);
    const Tree *rr = m.disc->GetTree(TreeKind::RockRidge);
    ASSERT_TRUE(plain && rr);
    ASSERT_TRUE(plain->Find("SHORT") && rr->Find("short") && rr->Find("long"));
    EXPECT_EQ(plain->Find("SHORT")->modified.seconds, c.seconds);
    EXPECT_EQ(rr->Find("short")->modified.seconds, c.seconds);
    EXPECT_EQ(rr->Find("long")->modified.seconds, c.seconds);
    const TreeInfo *info = disc_test::InfoOf(*m.disc, TreeKind::Iso9660);
    ASSERT_TRUE(info && info->created.valid);
    EXPECT_EQ(info->created.seconds, c.seconds);
  }
}

}  // namespace
