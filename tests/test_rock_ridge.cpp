// Rock Ridge over SUSP: crafted System Use fields and continuation areas,
// then the fields of images made by xorriso and genisoimage.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>

#include "Iso/RockRidge.h"
#include "support/IsoImageBuilder.h"
#include "support/IsoRecordWalk.h"
#include "support/SystemUseBuilder.h"
#include "support/TestPaths.h"

using namespace NArchive::NIso;
using namespace iso_test;

namespace {

// An image of blocks in memory that continuation areas point into.
struct AreaImage {
  // 40 blocks, numbered 0 to 39, all zero until Put fills them. Zeros after the last entry of an
  // area act as padding.
  std::vector<uint8_t> bytes = std::vector<uint8_t>(40 * kBlock);
  unsigned reads = 0;

  void Put(uint32_t block, uint32_t offset, const Bytes8 &area) {
    // The cast widens the block number before the multiplication. at() checks where the area
    // starts; the caller must choose a place where its end fits too.
    std::memcpy(&bytes.at((size_t)block * kBlock + offset), area.data(), area.size());
  }
  // The returned reader holds a pointer to this AreaImage, so it must not be used after the image
  // is gone.
  CReadImageBytes Reader() {
    return [this](UInt32 block, UInt32 offset, UInt32 length, Byte *out) {
      const uint64_t start = (uint64_t)block * kBlock + offset;
      // The parser has to refuse an area outside the image before it reads. A read that gets here
      // with a bad range fails the test, and the return below then keeps memcpy inside the vector.
      EXPECT_LE(start + length, bytes.size()) << "read outside the image";
      if (start + length > bytes.size())
        return false;
      // Counts completed reads, so a test can tell how many areas were fetched.
      reads++;
      std::memcpy(out, &bytes[start], length);
      return true;
    };
  }
  FailReason Parse(const Bytes8 &field, CRockRidgeFields &out, bool nameInField = false) {
    // The first nullptr is the budget, so these parses run without a shared limit and loops must
    // still be caught.
    return ParseSystemUse(field.data(), field.size(), Reader(), bytes.size(), out, nullptr, nullptr, nameInField);
  }
};

// Uses EXPECT rather than ASSERT, because a gtest ASSERT returns without a value and can't stand
// in a function that returns the fields.
CRockRidgeFields Parsed(const Bytes8 &field, AreaImage &image) {
  CRockRidgeFields f;
  EXPECT_EQ(FailReason::None, image.Parse(field, f));
  return f;
}
// For fields without a CE entry: the blank image is there just to satisfy the reader and the size
// check.
CRockRidgeFields Parsed(const Bytes8 &field) {
  AreaImage image;
  return Parsed(field, image);
}

// Flag bits passed to both NM and SL entries here, except kRoot, which goes to SL components
// alone.
const uint8_t kContinue = 0x01, kCurrent = 0x02, kParent = 0x04, kRoot = 0x08;

// Each case is parsed twice: once with the name copied into Name, and once with the parser allowed
// to leave it in the field. Both ways must give the same text.
TEST(RockRidge, NamesJoinTheirContinuedPiecesAndMarkDotAndDotDot) {
  const struct {
    Bytes8 field;
    std::string name;
    bool current, parent;
  } cases[] = {
      {Nm(0, "plain name.txt"), "plain name.txt", false, false},
      {Join({Nm(kContinue, "first half, "), Nm(kContinue, "middle, "), Nm(0, "last")}), "first half, middle, last",
       false, false},
      // A whole name is not extended by a second NM.
      {Join({Nm(0, "one"), Nm(0, "two")}), "one", false, false},
      {Nm(kCurrent, ""), "", true, false},
      {Nm(kParent, ""), "", false, true},
      // Unknown entries and trailing zero padding are passed over.
      {Join({SuEntry("XY", {1, 2, 3}), Nm(0, "after"), Bytes8{0, 0, 0, 0, 0}}), "after", false, false},
      // Nothing after ST counts.
      {Join({Nm(0, "kept"), St(), Px(0100644, 1, 0, 0)}), "kept", false, false},
  };
  for (const auto &c : cases) {
    const CRockRidgeFields f = Parsed(c.field);
    EXPECT_TRUE(f.HasName);
    EXPECT_EQ(c.name, f.Name);
    EXPECT_EQ(c.current, f.NameCurrent);
    EXPECT_EQ(c.parent, f.NameParent);
    // Matters for the ST case, whose PX comes after the terminator and must be ignored; the other
    // cases hold no PX.
    EXPECT_FALSE(f.HasPosix) << c.name;
    // Left in the field, the same text; one object reused, as the tree
    // build does, keeps nothing of the record before.
    AreaImage image;
    CRockRidgeFields reused;
    // The stale name is left open by its continue flag. If Clear() kept the text or the open
    // state, the next name would come out with "stale" in front.
    ASSERT_EQ(FailReason::None, image.Parse(Nm(kContinue, "stale"), reused, true));
    reused.Clear();
    ASSERT_EQ(FailReason::None, image.Parse(c.field, reused, true));
    // NameText() gives the name wherever it is held, so callers need not know whether it was
    // copied.
    EXPECT_EQ(c.name, reused.NameText());
    // A name left in the field is a view into the caller's bytes: Name stays empty, the view must
    // lie wholly within the field, and it is good only while that field lives.
    if (!reused.NameInField.empty()) {
      EXPECT_TRUE(reused.Name.empty());
      EXPECT_GE((const Byte *)reused.NameInField.data(), c.field.data());
      EXPECT_LE((const Byte *)reused.NameInField.data() + reused.NameInField.size(), c.field.data() + c.field.size());
    }
  }
}

TEST(RockRidge, ANameInAContinuationAreaIsCopiedEvenWhenAskedToStayInTheField) {
  // The area's bytes are gone once the field is decoded.
  AreaImage image;
  image.Put(30, 100, Join({Nm(0, "in the area"), Px(0100600, 1, 7, 8)}));
  CRockRidgeFields f;
  ASSERT_EQ(FailReason::None, image.Parse(Ce(30, 100, 60), f, true));
  EXPECT_TRUE(f.NameInField.empty());
  EXPECT_EQ("in the area", f.Name);
  EXPECT_EQ("in the area", f.NameText());
}

TEST(RockRidge, ANameContinuesAcrossContinuationAreas) {
  AreaImage image;
  // This area is declared 200 bytes long but its entries end after 41: 13 for the NM and 28 for
  // the CE. The zeros behind them must not end the chain or count as entries.
  image.Put(30, 100, Join({Nm(kContinue, "-middle-"), Ce(31, 2000, 52)}));
  image.Put(31, 2000, Join({Nm(0, "end"), Px(0100600, 1, 7, 8)}));
  const CRockRidgeFields f = Parsed(Join({Nm(kContinue, "start"), Ce(30, 100, 200)}), image);
  EXPECT_EQ("start-middle-end", f.Name);
  // The PX stands after the last name piece in the second area, so finding it shows that parsing
  // goes on once the name is complete.
  EXPECT_TRUE(f.HasPosix);
  EXPECT_EQ(7u, f.Uid);
  // One read for each area, two in the chain.
  EXPECT_EQ(2u, image.reads);
}

// A slash goes between two components, except after a root, which is itself a slash, or after a
// piece marked as continued. So ".", root, root, "file" gives "." + "/" + "/" + "/" + "file",
// which is ".///file", while "lo" continued by "ng" gives "long" with nothing between.
TEST(RockRidge, SymlinkComponentsJoinAsAPath) {
  const struct {
    std::vector<Bytes8> entries;
    std::string target;
  } cases[] = {
      {{Sl(0, {SlComponent(kRoot), SlComponent(0, "usr"), SlComponent(0, "lib")})}, "/usr/lib"},
      {{Sl(0, {SlComponent(0, "sub"), SlComponent(0, "file.txt")})}, "sub/file.txt"},
      {{Sl(0, {SlComponent(kCurrent), SlComponent(0, "here")})}, "./here"},
      {{Sl(0, {SlComponent(kParent), SlComponent(kParent), SlComponent(0, "up")})}, "../../up"},
      {{Sl(0, {SlComponent(kRoot)})}, "/"},
      // A component continued within one SL, and one continued into the next SL.
      {{Sl(0, {SlComponent(kContinue, "lo"), SlComponent(0, "ng"), SlComponent(0, "x")})}, "long/x"},
      {{Sl(kContinue, {SlComponent(kRoot), SlComponent(0, "a"), SlComponent(kContinue, "very")}),
        Sl(0, {SlComponent(0, "long"), SlComponent(0, "b")})},
       "/a/verylong/b"},
      // Components split between SL entries at a boundary.
      {{Sl(kContinue, {SlComponent(0, "dir")}), Sl(0, {SlComponent(0, "leaf")})}, "dir/leaf"},
      {{Sl(0, {SlComponent(kParent)})}, ".."},
      // Kept exactly as recorded, as mastering tools write empty steps: a
      // root component stands for each one.
      {{Sl(0, {SlComponent(kCurrent), SlComponent(kRoot), SlComponent(kRoot), SlComponent(0, "file")})},
       ".///file"},
      {{Sl(0, {SlComponent(kRoot), SlComponent(0, "x"), SlComponent(kRoot), SlComponent(kParent)})}, "/x//.."},
      {{Sl(0, {SlComponent(kRoot), SlComponent(kRoot)})}, "//"},
      {{Sl(0, {SlComponent(0, "a"), SlComponent(kRoot)})}, "a//"},
      {{Sl(kContinue, {SlComponent(0, "a")}), Sl(0, {SlComponent(kRoot), SlComponent(0, "b")})}, "a//b"},
  };
  for (const auto &c : cases) {
    // The SL entries are joined into one field, so a path or a component left open by one entry is
    // finished by the next.
    const CRockRidgeFields f = Parsed(Join(c.entries));
    EXPECT_TRUE(f.HasSymlink);
    EXPECT_EQ(c.target, f.SymlinkTarget);
  }
}

// The mode is kept whole, file type and set-user-ID bits included, as 0104755 shows. PX has a form
// with a serial number and a shorter one without.
TEST(RockRidge, PosixAttributesInBothForms) {
  const struct {
    uint32_t mode;
    bool withSerial;
  } cases[] = {
      {0040755, true}, {0100644, true}, {0120777, false}, {0010600, true},
      {0140755, false}, {0020620, true}, {0060660, true}, {0104755, true},
  };
  for (const auto &c : cases) {
    const CRockRidgeFields f = Parsed(Px(c.mode, 3, 1000, 100, c.withSerial, 4242));
    EXPECT_TRUE(f.HasPosix);
    EXPECT_EQ(c.mode, f.Mode);
    EXPECT_EQ(3u, f.Links);
    EXPECT_EQ(1000u, f.Uid);
    EXPECT_EQ(100u, f.Gid);
    EXPECT_EQ(c.withSerial, f.HasSerial);
    // 4242 is passed in each case, but the form without a serial has nowhere to carry it, so the
    // field must keep its zero.
    EXPECT_EQ(c.withSerial ? 4242u : 0u, f.Serial);
  }
  // The two PN words are kept separately as recorded, here 8 and 17.
  const CRockRidgeFields dev = Parsed(Join({Px(0020644, 1, 0, 0), Pn(8, 17)}));
  EXPECT_TRUE(dev.HasDevice);
  EXPECT_EQ(8u, dev.DeviceHigh);
  EXPECT_EQ(17u, dev.DeviceLow);
}

// Short stamps count years from 1900 and zone offsets in quarter hours: 121 is 2021, and 36
// quarters are 9 hours, which are subtracted to reach UTC.
TEST(RockRidge, TimeStampsAreUtcInBothForms) {
  // 2021-03-04 05:06:07 at +09:00 is 2021-03-03 20:06:07 UTC.
  const CRockRidgeFields s =
      Parsed(Tf(0x02 | 0x04, {ShortStamp(121, 3, 4, 5, 6, 7, 36), ShortStamp(0, 0, 0, 0, 0, 0, 0)}));
  EXPECT_TRUE(s.Modify.Recorded);
  EXPECT_EQ(1614801967, s.Modify.Seconds);
  EXPECT_EQ(0u, s.Modify.Nanoseconds);
  EXPECT_FALSE(s.Access.Recorded);  // all zero: none recorded
  EXPECT_FALSE(s.Creation.Recorded);

  // Long form: 2024-12-31 18:59:58.25 at -05:00; each flag fills its own
  // stamp, in flag order.
  std::vector<Bytes8> stamps;
  // The last two digits are hundredths of a second, 10 to 16, so stamps that share one second
  // still differ and a mixed-up order shows. Offset -20 is 5 hours west, which makes 18:59:50
  // local 23:59:50 UTC.
  for (int i = 0; i < 7; i++)
    stamps.push_back(LongStamp("20241231185950" + std::to_string(10 + i), -20));
  // Sixteen zero digits mean that no time was recorded. This is the seventh stamp, which belongs
  // to Effective.
  stamps[6] = LongStamp("0000000000000000", 0);
  // 0xFF sets the seven stamp flags plus 0x80, which selects the long form.
  const CRockRidgeFields l = Parsed(Tf(0xFF, stamps));
  const CRrTime *got[] = {&l.Creation, &l.Modify, &l.Access, &l.Attributes, &l.Backup, &l.Expiration};
  for (int i = 0; i < 6; i++) {
    EXPECT_TRUE(got[i]->Recorded) << i;
    EXPECT_EQ(1735689590, got[i]->Seconds) << i;
    // One hundredth is 10000000 nanoseconds, so the first stamp's 10 hundredths become 100000000.
    EXPECT_EQ((uint32_t)(10 + i) * 10000000u, got[i]->Nanoseconds) << i;
  }
  EXPECT_FALSE(l.Effective.Recorded);

  // Only the flagged stamps are present, in order.
  const CRockRidgeFields m =
      Parsed(Tf(0x80 | 0x04 | 0x20, {LongStamp("2024123118595825", -20), LongStamp("1999123119000000", 0)}));
  // 0x04 and 0x20 flag Access and Expiration, so the first stamp must not slide into Modify, whose
  // flag is clear.
  EXPECT_FALSE(m.Modify.Recorded);
  EXPECT_EQ(1735689598, m.Access.Seconds);
  EXPECT_EQ(250000000u, m.Access.Nanoseconds);
  EXPECT_EQ(946666800, m.Expiration.Seconds);
}

// A relocated directory involves three records: CL where it used to stand, RE on the moved
// directory, and PL in its "..". Each must set its own field and leave the others alone.
TEST(RockRidge, RelocationLinksAndCompression) {
  const CRockRidgeFields child = Parsed(Join({Nm(0, "DIR9"), Cl(1234)}));
  EXPECT_TRUE(child.HasChildLink);
  EXPECT_EQ(1234u, child.ChildLinkBlock);
  EXPECT_FALSE(child.Relocated);
  const CRockRidgeFields moved = Parsed(Join({Px(040755, 2, 0, 0), Re(), Nm(0, "DIR9")}));
  EXPECT_TRUE(moved.Relocated);
  EXPECT_FALSE(moved.HasChildLink);
  const CRockRidgeFields dotdot = Parsed(Pl(77));
  EXPECT_TRUE(dotdot.HasParentLink);
  EXPECT_EQ(77u, dotdot.ParentLinkBlock);

  const CRockRidgeFields z = Parsed(Join({Px(0100644, 1, 0, 0), Zf(123456, 4, 16)}));
  EXPECT_TRUE(z.HasZf);
  EXPECT_STREQ("pz", z.ZfAlgorithm);
  // The header size is recorded in four-byte units, so 4 becomes 16 bytes. The 16 checked next is
  // a separate value, the base-2 logarithm of the block size: 65536 bytes.
  EXPECT_EQ(16u, z.ZfHeaderSize);
  EXPECT_EQ(16, z.ZfBlockSizeLog2);
  EXPECT_EQ(123456u, z.ZfUncompressedSize);
}

// The bad lengths each promise more than is there, or less than is needed. The NM claims 40 bytes
// but holds 6, the TF flags two stamps and carries one, and the ER gives an identifier of 10 bytes
// but supplies one.
TEST(RockRidge, MalformedFieldsAndChainsFailWithTheirReason) {
  const uint32_t pastEnd = 40;  // the first block beyond the image
  const struct {
    const char *what;
    std::function<void(AreaImage &)> areas;
    Bytes8 field;
    FailReason reason;
  } cases[] = {
      {"area naming itself", [](AreaImage &i) { i.Put(30, 0, Join({Nm(kContinue, "x"), Ce(30, 0, 50)})); },
       Ce(30, 0, 50), FailReason::ContinuationLoop},
      {"two areas naming each other",
       [](AreaImage &i) {
         // A CE entry is 28 bytes long, so each area holds just the link to the other and the
         // chain has no end of its own.
         i.Put(30, 0, Ce(31, 8, 28));
         i.Put(31, 8, Ce(30, 0, 28));
       },
       Ce(30, 0, 28), FailReason::ContinuationLoop},
      {"area beyond the image", nullptr, Ce(pastEnd, 0, 10), FailReason::ContinuationOutsideImage},
      {"area running past the end", nullptr, Ce(39, 2000, 100), FailReason::ContinuationOutsideImage},
      {"offset far past its block", nullptr, Ce(0, 0xFFFFFFF0u, 10), FailReason::ContinuationOutsideImage},
      {"entry longer than the field", nullptr, SuEntry("NM", {0, 'a'}, 40), FailReason::BadSystemUse},
      {"entry shorter than its header", nullptr, Join({Nm(0, "a"), SuEntry("XX", {1, 1}, 2)}),
       FailReason::BadSystemUse},
      {"entry too short for its kind", nullptr, SuEntry("PX", Bytes8(16)), FailReason::BadSystemUse},
      {"short TF stamps", nullptr, Tf(0x06, {ShortStamp(121, 1, 1, 0, 0, 0, 0)}), FailReason::BadSystemUse},
      {"SL component past the entry", nullptr, Sl(0, {Bytes8{0, 9, 'a'}}), FailReason::BadSystemUse},
      {"CE too short", nullptr, SuEntry("CE", Bytes8(8)), FailReason::BadSystemUse},
      {"ER lengths past the entry", nullptr, SuEntry("ER", {10, 0, 0, 1, 'R'}), FailReason::BadSystemUse},
      {"bad entry in an area", [](AreaImage &i) { i.Put(30, 0, SuEntry("NM", {0}, 200)); }, Ce(30, 0, 20),
       FailReason::BadSystemUse},
  };
  for (const auto &c : cases) {
    AreaImage image;
    // An empty std::function throws when called, and cases that fail without any area leave it as
    // nullptr.
    if (c.areas)
      c.areas(image);
    CRockRidgeFields f;
    // The exact reason is compared, so a loop reported as a bad entry, or the other way round,
    // fails as well.
    EXPECT_EQ(c.reason, image.Parse(c.field, f)) << c.what;
  }
}

// Six areas of one block each are parsed as separate fields against a budget of four blocks. The
// first four pass, the fifth fails, and the sixth is not tried.
TEST(RockRidge, ContinuationAreasShareOneBudget) {
  AreaImage image;
  for (uint32_t b = 30; b < 36; b++)
    image.Put(b, 0, Nm(0, "n" + std::to_string(b)));
  CSuspBudget budget;
  // The budget is charged by the declared length of an area, not by its entries: an NM such as
  // "n30" takes 8 bytes, and six of those would never use up four blocks.
  budget.Remaining = 4 * kBlock;
  unsigned ok = 0;
  FailReason last = FailReason::None;
  for (uint32_t b = 30; b < 36 && last == FailReason::None; b++) {
    CRockRidgeFields f;
    const Bytes8 field = Ce(b, 0, kBlock);
    // The same budget object goes into each call, which is what carries the spending from one
    // field to the next.
    last = ParseSystemUse(field.data(), field.size(), image.Reader(), image.bytes.size(), f, &budget);
    ok += last == FailReason::None;
  }
  EXPECT_EQ(4u, ok);
  // Running out of budget is reported with the same reason as an area that links back to itself.
  EXPECT_EQ(FailReason::ContinuationLoop, last);
}

// SP must come first and carry the right check bytes, or SUSP is off and the entries after it
// don't count. With SUSP on, a known ER identifier decides the revision, even behind another
// extension's ER; without any ER, the RRIP entries themselves are enough.
TEST(RockRidge, DetectionFromTheRootRecord) {
  const struct {
    const char *what;
    Bytes8 field;
    bool susp, rockRidge;
    uint8_t skip;
    std::string id, revision;
  } cases[] = {
      {"RRIP 1.10", Join({Sp(0), Px(040755, 2, 0, 0), Er("RRIP_1991A")}), true, true, 0, "RRIP_1991A", "RRIP 1.10"},
      {"RRIP 1.12", Join({Sp(3), Er("IEEE_P1282")}), true, true, 3, "IEEE_P1282", "RRIP 1.12"},
      {"IEEE 1282", Join({Sp(0), Er("AAIP_0200"), Er("IEEE_1282")}), true, true, 0, "IEEE_1282", "RRIP 1.12"},
      {"no ER, RRIP entries", Join({Sp(0), SuEntry("RR", {0x81}), Px(040755, 2, 0, 0)}), true, true, 0, "",
       "RRIP 1.09"},
      {"another extension only", Join({Sp(0), Er("AAIP_0200")}), true, false, 0, "", ""},
      {"wrong check bytes", SuEntry("SP", {0xBE, 0xEE, 0}), false, false, 0, "", ""},
      {"SP not first", Join({Px(040755, 2, 0, 0), Sp(0), Er("RRIP_1991A")}), false, false, 0, "", ""},
      {"no System Use", Bytes8(), false, false, 0, "", ""},
  };
  for (const auto &c : cases) {
    AreaImage image;
    CRockRidgeDetection d;
    // Finding no Rock Ridge is not an error: the result is None, and the answer lies in the
    // detection fields.
    EXPECT_EQ(FailReason::None, DetectRockRidge(c.field.data(), c.field.size(), image.Reader(),
                                                image.bytes.size(), d))
        << c.what;
    EXPECT_EQ(c.susp, d.Susp) << c.what;
    EXPECT_EQ(c.rockRidge, d.RockRidge) << c.what;
    EXPECT_EQ(c.skip, d.SkipLength) << c.what;
    EXPECT_EQ(c.id, d.ExtensionId) << c.what;
    EXPECT_EQ(c.revision, d.Revision) << c.what;
  }

  // The ER may stand in the root's continuation area; a loop there fails.
  AreaImage image;
  image.Put(30, 64, Er("IEEE_P1282"));
  // The area's length is taken from the entry itself, so it covers exactly the ER placed at offset
  // 64.
  const Bytes8 viaArea = Join({Sp(0), Ce(30, 64, (uint32_t)Er("IEEE_P1282").size())});
  CRockRidgeDetection d;
  EXPECT_EQ(FailReason::None, DetectRockRidge(viaArea.data(), viaArea.size(), image.Reader(), image.bytes.size(), d));
  EXPECT_TRUE(d.RockRidge);
  EXPECT_EQ("RRIP 1.12", d.Revision);
  image.Put(31, 0, Ce(31, 0, 28));
  // The ER is already in the field before the CE, yet the loop behind it must still fail
  // detection.
  const Bytes8 looping = Join({Sp(0), Er("RRIP_1991A"), Ce(31, 0, 28)});
  EXPECT_EQ(FailReason::ContinuationLoop,
            DetectRockRidge(looping.data(), looping.size(), image.Reader(), image.bytes.size(), d));
  EXPECT_TRUE(d.Susp);
}

// One entry as a Rock Ridge reader sees it: what the source tree's
// listing says of it.
struct Listed {
  // Size stays 0 for anything but a regular file, and target stays empty for anything but a
  // symlink, so that both sides compare equal.
  char kind = '?';
  unsigned mode = 0;
  int64_t mtime = 0;
  std::string target;
  uint64_t size = 0;
  bool operator==(const Listed &o) const {
    return kind == o.kind && mode == o.mode && mtime == o.mtime && target == o.target && size == o.size;
  }
};

std::ostream &operator<<(std::ostream &os, const Listed &l) {
  // gtest prints mismatches through this operator. Mode is shown in octal, and the stream goes
  // back to decimal before the time and the size.
  return os << l.kind << " " << std::oct << l.mode << std::dec << " " << l.mtime << " '" << l.target << "' "
            << l.size;
}

// Each line holds name, kind, octal mode, time, link target and size, separated by tabs. A file
// that can't be opened gives an empty map, so callers must check for that.
std::map<std::string, Listed> ReadListing(const std::string &path) {
  std::map<std::string, Listed> out;
  std::ifstream in(path);
  std::string line;
  while (std::getline(in, line)) {
    std::istringstream fields(line);
    std::string name, kind, mode, mtime, target, size;
    std::getline(fields, name, '\t');
    std::getline(fields, kind, '\t');
    std::getline(fields, mode, '\t');
    std::getline(fields, mtime, '\t');
    // Splitting on tabs keeps an empty target as an empty field; reading with >> would skip it and
    // take the size instead.
    std::getline(fields, target, '\t');
    std::getline(fields, size, '\t');
    Listed l;
    l.kind = kind[0];
    l.mode = (unsigned)std::stoul(mode, nullptr, 8);
    l.mtime = std::stoll(mtime);
    l.target = target;
    l.size = std::stoull(size);
    out[name] = l;
  }
  return out;
}

char KindOf(uint32_t mode) {
  // The mask keeps the file type bits: 0040755 becomes 0040000, a directory. Regular files,
  // 0100000, take the default, as does any type not listed.
  switch (mode & 0170000) {
    case 0040000: return 'd';
    case 0120000: return 'l';
    case 0010000: return 'p';
    case 0020000: return 'c';
    case 0060000: return 'b';
    case 0140000: return 's';
    default: return 'f';
  }
}

// Walks the Rock Ridge tree of an image through the decoder alone:
// alternate names, relocated directories where their CL records stand,
// RE directories left out where they were moved to.
class RockRidgeWalk {
 public:
  explicit RockRidgeWalk(const std::string &image) : iso_(RawIso::Load(image)) {
    // read_ captures this, so a copied or moved walk would go on reading through the old object.
    // Keep each walk where it was built.
    read_ = [this](UInt32 block, UInt32 offset, UInt32 length, Byte *out) {
      return iso_.Read(block, offset, length, out);
    };
    // One budget serves the whole walk: continuation areas of all records together may take no
    // more bytes than the image has.
    budget_.Remaining = iso_.bytes.size();
  }

  FailReason Detect(CRockRidgeDetection &d) {
    const std::vector<RawRecord> root = iso_.Records(iso_.Root());
    if (root.empty())
      return FailReason::ReadError;
    // The first record of the root is its own "." entry, where SP stands. No skip is applied,
    // since the skip length is only learned from that SP.
    return DetectRockRidge(root[0].systemUse.data(), root[0].systemUse.size(), read_, iso_.bytes.size(), d);
  }

  // Every entry below the root by path; the fields of each by path too.
  void Walk(std::map<std::string, Listed> &out) {
    // Detection has to come first, because Directory and Fields drop skip_ bytes from the front of
    // each record's System Use.
    CRockRidgeDetection d;
    ASSERT_EQ(FailReason::None, Detect(d));
    ASSERT_TRUE(d.RockRidge);
    skip_ = d.SkipLength;
    Directory(iso_.Root(), "", out, 0);
  }

  // Both maps are filled by Walk. Looking up an unknown path with [] adds a blank entry, so test
  // with count() when a path may be absent.
  std::map<std::string, CRockRidgeFields> fields;
  std::map<std::string, uint32_t> extentOf;

  // The records of the directory whose extent starts at block.
  std::vector<RawRecord> RecordsAt(uint32_t block) const {
    // A CL link gives a block but no length. One 2048-byte read is enough to reach the "." record,
    // whose extent and full length then serve to read the whole directory.
    RawRecord at;
    at.extent = block;
    at.length = 2048;
    std::vector<RawRecord> self = iso_.Records(at);
    return self.empty() ? self : iso_.Records(self[0]);
  }
  // Call after Walk, for a record with at least skip_ bytes of System Use, as the subtraction is
  // unsigned.
  CRockRidgeFields Fields(const RawRecord &r) {
    CRockRidgeFields f;
    EXPECT_EQ(FailReason::None, ParseSystemUse(r.systemUse.data() + skip_, r.systemUse.size() - skip_, read_,
                                               iso_.bytes.size(), f, &budget_));
    return f;
  }

 private:
  void Directory(const RawRecord &dir, const std::string &prefix, std::map<std::string, Listed> &out, int depth) {
    // Stops the recursion if links lead back to a directory above, which would otherwise never
    // end.
    ASSERT_LT(depth, 20);
    for (const RawRecord &r : iso_.Records(dir)) {
      // The identifiers of "." and ".." are the single bytes 0 and 1; following them would visit
      // the same directories again.
      if (r.id.size() == 1 && r.id[0] <= 1)
        continue;
      CRockRidgeFields f;
      ASSERT_LE(skip_, r.systemUse.size());
      ASSERT_EQ(FailReason::None, ParseSystemUse(r.systemUse.data() + skip_, r.systemUse.size() - skip_, read_,
                                                 iso_.bytes.size(), f, &budget_));
      ASSERT_TRUE(f.HasName && f.HasPosix);
      // The moved directory is listed through its CL record at the old place, so taking it here
      // too would list it twice.
      if (f.Relocated)
        continue;
      const std::string path = prefix + f.Name;
      Listed l;
      l.kind = KindOf(f.Mode);
      // Drops the type bits, which kind already tells: 0104755 becomes 04755.
      l.mode = f.Mode & 07777;
      l.mtime = f.Modify.Seconds;
      l.target = f.SymlinkTarget;
      // The source listing has sizes before compression, while r.length is the stored size. A ZF
      // entry supplies the size that can be compared.
      l.size = l.kind == 'f' ? (f.HasZf ? f.ZfUncompressedSize : r.length) : 0;
      out[path] = l;
      fields[path] = f;
      RawRecord child = r;
      if (f.HasChildLink) {
        // The relocated directory's own "." record gives its extent's length.
        const std::vector<RawRecord> self = RecordsAt(f.ChildLinkBlock);
        ASSERT_FALSE(self.empty());
        child = self[0];
      }
      // Set after the swap above, so a relocated directory is noted with its real extent and not
      // that of the record left in its place.
      extentOf[path] = child.extent;
      // The Rock Ridge mode decides whether to descend, because a CL record stands for a directory
      // whose contents lie elsewhere.
      if (l.kind == 'd') {
        Directory(child, path + "/", out, depth + 1);
      }
    }
  }

  RawIso iso_;
  CReadImageBytes read_;
  CSuspBudget budget_;
  unsigned skip_ = 0;
};

TEST(RockRidgeImages, TreesListAsTheirSources) {
  const struct {
    const char *image, *source, *revision;
  } cases[] = {
      {"rr-xorriso.iso", "rr-src-xorriso.list", "RRIP 1.10"},
      {"rr-deep-genisoimage.iso", "rr-src-deep.list", "RRIP 1.10"},
      {"rr-zisofs-xorriso.iso", "rr-src-zisofs.list", "RRIP 1.10"},
      {"rr-zisofs-mkzftree.iso", "rr-src-zisofs.list", "RRIP 1.10"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.image);
    RockRidgeWalk walk(TestImagePath(c.image));
    CRockRidgeDetection d;
    // Walk detects again for itself; this call is here to check the revision.
    ASSERT_EQ(FailReason::None, walk.Detect(d));
    EXPECT_TRUE(d.Susp);
    EXPECT_EQ(c.revision, d.Revision);
    std::map<std::string, Listed> got;
    walk.Walk(got);
    const std::map<std::string, Listed> want = ReadListing(TestImagePath(c.source));
    // Without this, a missing listing would let the comparison loop pass without comparing
    // anything.
    ASSERT_FALSE(want.empty());
    for (const auto &w : want) {
      const auto g = got.find(w.first);
      if (g == got.end()) {
        ADD_FAILURE() << "missing " << w.first;
        // Goes on to the next entry, so one run reports each missing path.
        continue;
      }
      EXPECT_EQ(w.second, g->second) << w.first;
    }
    // Only the emptied relocation folder is left over.
    for (const auto &g : got)
      EXPECT_TRUE(want.count(g.first) || g.first == "rr_moved") << "extra " << g.first;
  }
}

TEST(RockRidgeImages, LinksDevicesAndRelocationAsRecorded) {
  RockRidgeWalk x(TestImagePath("rr-xorriso.iso"));
  std::map<std::string, Listed> got;
  x.Walk(got);
  // Hard links share a serial number and count two links.
  // Hard links count two links (xorriso writes the 36-byte PX: no serial).
  EXPECT_EQ(2u, x.fields["dir/hard1"].Links);
  EXPECT_EQ(2u, x.fields["dir/sub/hard2"].Links);
  EXPECT_FALSE(x.fields["dir/hard1"].HasSerial);
  // Devices where the script could make them: char 1,3 and block 7,0.
  if (x.fields.count("chardev")) {
    // Both references stay valid together, because inserting into a std::map does not move its
    // other elements.
    const CRockRidgeFields &c = x.fields["chardev"], &b = x.fields["blockdev"];
    EXPECT_TRUE(c.HasDevice);
    EXPECT_EQ(1u, c.DeviceMajor);
    EXPECT_EQ(3u, c.DeviceMinor);
    EXPECT_EQ(7u, b.DeviceMajor);
    EXPECT_EQ(0u, b.DeviceMinor);
  }

  // genisoimage moved L8 (level 9) into rr_moved: its record there is RE,
  // the one left under L7 is CL to it, and its ".." is PL back to L7.
  RockRidgeWalk deep(TestImagePath("rr-deep-genisoimage.iso"));
  // got still holds the first image's entries; the checks below use the fields and extents kept in
  // deep instead.
  deep.Walk(got);
  const std::string l7 = "L1/L2/L3/L4/L5/L6/L7";
  const CRockRidgeFields &moved = deep.fields[l7 + "/L8"];
  ASSERT_TRUE(moved.HasChildLink);
  const std::vector<RawRecord> self = deep.RecordsAt(moved.ChildLinkBlock);
  // Records 0 and 1 are "." and "..", and both are used below.
  ASSERT_GE(self.size(), 2u);
  EXPECT_EQ(moved.ChildLinkBlock, self[0].extent);
  const CRockRidgeFields dotdot = deep.Fields(self[1]);
  EXPECT_TRUE(dotdot.HasParentLink);
  // PL leads to the original parent L7, whereas the ordinary ".." of a moved directory belongs to
  // its new place under rr_moved.
  EXPECT_EQ(deep.extentOf[l7], dotdot.ParentLinkBlock);
}

}  // namespace
