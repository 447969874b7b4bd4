// What the model keeps beyond what the exports serve, for the disc view:
// owners, permissions, link counts and every timestamp with its zone, the
// volume's identifiers, revision and dates, and symbolic link targets.
#include <gtest/gtest.h>

#include <string>

#include "Udf/UdfDString.h"
#include "Udf/UdfSymlink.h"
#include "support/UdfImageBuilder.h"
#include "support/UdfReaderHarness.h"

using namespace udf_image;
using udf_test::UdfMemoryReader;

namespace {

// The root holding one entry "x" with this File Entry.
Bytes ImageWithEntry(const FileEntry &fe, Volume v = Volume()) {
  // The volume is taken by value, so a caller can pass one it has adjusted and keep its own
  // unchanged. The root's block is allocated first because the directory's parent entry names it.
  const uint32_t root = v.AllocBlocks(1);
  const uint32_t entry = v.AllocBlocks(1);
  v.PutBlocks(entry, MakeFileEntry(fe, v.BlockSize(), entry));
  v.PutDirectory(root, {v.ParentEntry(root), v.Entry(u"x", entry)});
  v.fileSet.rootBlock = root;
  return v.Build();
}

// File 0 is the root, so file 1 is "x". The reference points into the reader and is good only as
// long as r lives.
const NArchive::NUdf::CItem &EntryX(const UdfMemoryReader &r) { return *r.reader.GetItemOfFile(1); }

TEST(UdfFacts, FileEntryKeepsOwnerPermissionsLinksAndZonedTimes) {
  FileEntry fe;
  fe.uid = 1000;
  fe.gid = 100;
  fe.permissions = 0x14A5;
  fe.linkCount = 3;
  fe.alloc = Alloc::Inline;
  // The low 12 bits hold the zone as a signed number of minutes, the bits above them the type:
  // 0x1000 - 60 is 0xFC4, which reads as -60, and the 1 in front is type 1.
  fe.modified.typeAndZone = 0x1000 | (0x1000 - 60);  // local time, an hour west
  fe.modified.centiseconds = 42;
  fe.accessed.typeAndZone = 0x1000 | 0x801;  // local time, no zone recorded
  fe.attributed.typeAndZone = 0x0000;  // UTC
  fe.attributed.year = 1999;
  UdfMemoryReader r(ImageWithEntry(fe));
  ASSERT_EQ(S_OK, r.Open());
  const NArchive::NUdf::CItem &item = EntryX(r);
  EXPECT_EQ(1000u, item.Uid);
  EXPECT_EQ(100u, item.Gid);
  EXPECT_EQ(0x14A5u, item.Permissions);
  EXPECT_EQ(3u, item.LinkCount);
  EXPECT_EQ(1u, item.ModificationTime.Type());
  EXPECT_EQ(-60, item.ModificationTime.ZoneMinutes());
  EXPECT_EQ(42, item.ModificationTime.Centiseconds);
  // The test sets no year for this timestamp, so 2021 is the builder's default.
  EXPECT_EQ(2021, item.ModificationTime.Year);
  EXPECT_EQ(NArchive::NUdf::CTimestamp::kNoTimeZone, item.AccessTime.ZoneMinutes());
  EXPECT_EQ(0u, item.AttributeTime.Type());
  EXPECT_EQ(1999, item.AttributeTime.Year);
}

TEST(UdfFacts, VolumeIdentifiersRevisionAndDates) {
  Volume v;
  PrimaryVolumeFields first, second;
  first.volumeSet = u"3F2A1B0C4D5E6F70 disc set";
  first.application = "*mastering tool";
  first.recorded.year = 2005;
  second.volumeSet = u"later copy";
  v.primaryVolumes = {first, second};
  v.logicalVolumes[0].udfRevision = 0x0250;
  v.fileSet.recorded.year = 2006;
  UdfMemoryReader r(ImageWithEntry(FileEntry(), v));
  ASSERT_EQ(S_OK, r.Open());
  const NArchive::NUdf::CPrimaryVolume &pv = r.reader.PrimaryVolume;
  ASSERT_TRUE(pv.Present);
  // The first descriptor counts.
  EXPECT_EQ(u"3F2A1B0C4D5E6F70 disc set", NArchive::NUdf::DecodeDString(pv.VolumeSetId, pv.VolumeSetId[127]));
  // The last byte of each field tells how much of it is in use, so it is passed along: index 31
  // here, 127 for the longer set identifier. "PRIMARY" is the builder's default.
  EXPECT_EQ(u"PRIMARY", NArchive::NUdf::DecodeDString(pv.VolumeId, pv.VolumeId[31]));
  EXPECT_EQ("*mastering tool", std::string(reinterpret_cast<const char *>(pv.ApplicationId)));
  EXPECT_EQ(2005, pv.RecordingTime.Year);
  EXPECT_EQ(0x0250, r.reader.LogVols[0].UdfRevision);
  EXPECT_EQ(2006, r.reader.LogVols[0].FileSets[0].RecordingTime.Year);

  // No primary descriptor and no OSTA domain: nothing to report.
  UdfMemoryReader bare(ImageWithEntry(FileEntry()));
  ASSERT_EQ(S_OK, bare.Open());
  EXPECT_FALSE(bare.reader.PrimaryVolume.Present);
  EXPECT_EQ(0, bare.reader.LogVols[0].UdfRevision);
}

// One path component: type, identifier.
Bytes Component(uint8_t type, const Bytes &identifier = {}) {
  // The fixed part is four bytes and the identifier follows it directly. Its length is stored in
  // one byte, so an identifier must not exceed 255 bytes.
  Bytes d = {type, (uint8_t)identifier.size(), 0, 0};
  for (uint8_t b : identifier)
    d.push_back(b);
  return d;
}

Bytes Join(std::initializer_list<Bytes> parts) {
  Bytes d;
  for (const Bytes &p : parts)
    d.insert(d.end(), p.begin(), p.end());
  return d;
}

TEST(UdfFacts, SymbolicLinkComponentsJoinToOnePath) {
  const Bytes a = DChars(u"a"), wide = DChars(u"\u65e5\u672c");
  Bytes truncated = Component(5, DChars(u"abc"));
  // The length byte still counts the dropped byte, so the identifier now ends one past the data.
  truncated.pop_back();
  // The expected paths are the components joined by "/", with a root counting as an empty name:
  // current, root, root, "a" gives "." and "a" with three slashes between them. A root alone is
  // the exception, as it gives "/" and not an empty path.
  const struct {
    const char *what;
    Bytes data;
    bool ok;
    std::u16string path;
  } cases[] = {
      {"absolute", Join({Component(2), Component(5, a), Component(5, DChars(u"b"))}), true, u"/a/b"},
      {"root of the implementation", Join({Component(1, DChars(u"ignored")), Component(5, a)}), true, u"/a"},
      {"parent and current", Join({Component(3), Component(4), Component(5, a)}), true, u".././a"},
      // Kept as recorded: a root after a name is a doubled slash.
      {"a root after a name", Join({Component(5, a), Component(2), Component(5, wide)}), true,
       u"a//\u65e5\u672c"},
      {"roots side by side", Join({Component(2), Component(5, a), Component(2), Component(3)}), true, u"/a//.."},
      {"current, then two roots", Join({Component(4), Component(2), Component(2), Component(5, a)}), true,
       u".///a"},
      {"nothing", {}, true, u""},
      {"root alone", Component(2), true, u"/"},
      {"identifier past the data", truncated, false, u""},
      {"fixed part past the data", Bytes{5, 0}, false, u""},
      {"name without characters", Component(5), false, u""},
      {"component type 0", Component(0), false, u""},
      {"component type 6", Component(6), false, u""},
  };
  for (const auto &c : cases) {
    // The old text must be replaced on success, even by the empty path that no components give.
    // After a failure the test does not look at what path holds.
    UString path = u"stale";
    EXPECT_EQ(c.ok, NArchive::NUdf::DecodeSymlinkPath(c.data.data(), c.data.size(), path)) << c.what;
    if (c.ok) {
      EXPECT_EQ(c.path, path) << c.what;
    }
  }
}

TEST(UdfFacts, SymbolicLinkTargetReadFromTheEntrysData) {
  const Bytes target = Join({Component(3), Component(5, DChars(u"lib")), Component(5, DChars(u"x.so"))});
  // Inline keeps the components inside the File Entry, Short in blocks named by its descriptors;
  // both must decode to the same target.
  for (const Alloc alloc : {Alloc::Inline, Alloc::Short}) {
    Volume v;
    const uint32_t root = v.AllocBlocks(1);
    const uint32_t link = v.AddFile(target, alloc);
    v.PutDirectory(root, {v.ParentEntry(root), v.Entry(u"link", link)});
    v.fileSet.rootBlock = root;
    UdfMemoryReader r(v.Build());
    ASSERT_EQ(S_OK, r.Open());
    UString path;
    EXPECT_EQ(FailReason::None, r.reader.ReadSymlink(EntryX(r), path));
    EXPECT_EQ(u"../lib/x.so", path);
  }
}

}  // namespace
