// Hostile images through the disc view: shared directories and records
// that multiply a few megabytes into millions of paths stay within the
// bounds of HostileOpen.h through every tree at once, or are refused with
// their reason; deleted UDF entries stay out unless asked for; a file cut
// by the image's end reads as far as the image goes.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <vector>

#include "disc/DiscView.h"
#include "support/DiscViewTest.h"
#include "support/HostileOpen.h"
#include "support/IsoImageBuilder.h"
#include "support/SystemUseBuilder.h"
#include "support/TestPaths.h"
#include "support/UdfImageBuilder.h"
#include "support/ZisofsBuilder.h"

namespace {

using namespace disc;

const uint8_t kTypeSymlink = 12;  // ECMA-167 4/14.6.6

// ---- UDF -------------------------------------------------------------

using udf_image::Fid;
using udf_image::Volume;

// A symbolic link whose target is `parts` components of 250 letters:
// its path component records (ECMA-167 4/14.16.1) in blocks of their own.
uint32_t AddLongLink(Volume &v, unsigned parts) {
  udf_image::Bytes data;
  for (unsigned i = 0; i < parts; i++) {
    const udf_image::Bytes name = udf_image::DChars(std::u16string(250, (char16_t)('a' + i % 26)));
    data.insert(data.end(), {5, (uint8_t)name.size(), 0, 0});
    data.insert(data.end(), name.begin(), name.end());
  }
  const uint32_t blocks = (uint32_t)((data.size() + v.BlockSize() - 1) / v.BlockSize());
  const uint32_t at = v.AllocBlocks(blocks);
  v.PutBlocks(at, data);
  udf_image::FileEntry e;
  e.fileType = kTypeSymlink;
  e.size = data.size();
  e.extents = {{(uint32_t)data.size(), at}};
  const uint32_t entry = v.AllocBlocks(1);
  v.PutBlocks(entry, udf_image::MakeFileEntry(e, v.BlockSize(), entry));
  return entry;
}

// Blocks of nothing, so that the image is as large as the paths it claims
// need: the reader takes at most one path per 38 bytes of image.
void PadTo(Volume &v, size_t bytes) {
  const uint32_t blocks = (uint32_t)(bytes / v.BlockSize());
  v.PutBlocks(v.AllocBlocks(blocks), udf_image::Bytes((size_t)blocks * v.BlockSize(), 0));
}

// The image with its volume recognition sequence (ECMA-167 2/8.3), so that
// a UDF volume that is refused is still the image's, and says why.
udf_image::Bytes Recognised(Volume &v) {
  v.sequenceSector = 32;
  udf_image::Bytes image = v.Build();
  const char *const ids[] = {"BEA01", "NSR02", "TEA01"};
  for (unsigned i = 0; i < 3; i++) {
    uint8_t *d = &image[(16 + i) * (size_t)v.sectorSize];
    d[0] = 0;
    std::memcpy(d + 1, ids[i], 5);
    d[6] = 1;
  }
  return image;
}

// levels directories, each holding two entries for the next: 2^levels
// paths to the last, which holds what bottom gives.
udf_image::Bytes SharedLevels(Volume &v, unsigned levels, const std::vector<Fid> &bottom) {
  std::vector<uint32_t> dirs;
  for (unsigned i = 0; i <= levels; i++)
    dirs.push_back(v.AllocBlocks(1));
  for (unsigned i = 0; i <= levels; i++) {
    std::vector<Fid> entries = {v.ParentEntry(dirs[i == 0 ? 0 : i - 1])};
    if (i == levels)
      entries.insert(entries.end(), bottom.begin(), bottom.end());
    else
      entries.insert(entries.end(), {v.Entry(u"a", dirs[i + 1], udf_image::kCharDir),
                                     v.Entry(u"b", dirs[i + 1], udf_image::kCharDir)});
    v.PutDirectory(dirs[i], entries, udf_image::Alloc::Short);
  }
  v.fileSet.rootBlock = dirs[0];
  return Recognised(v);
}

// 65,536 paths to one link of 16 KB (or 41 KB), in an 8.5 MB image: a
// gigabyte of targets were each path to keep its own.
udf_image::Bytes SharedLongLink(unsigned parts) {
  Volume v;
  PadTo(v, 8500000);
  const uint32_t link = AddLongLink(v, parts);
  return SharedLevels(v, 16, {v.Entry(u"link", link)});
}

// 40 names of 507 UTF-8 bytes in the last directory, on 8,192 paths in
// 14 MB: 166 MB of names were each path to keep its own.
udf_image::Bytes SharedLongNames() {
  Volume v;
  PadTo(v, 14 << 20);
  const uint32_t file = v.AddFile({'x'});
  std::vector<Fid> names;
  for (unsigned i = 0; i < 40; i++) {
    std::u16string name(253, u'\u00E9');  // two UTF-8 bytes each
    name += (char16_t)(u'A' + i);
    names.push_back(v.Entry(name, file));
  }
  return SharedLevels(v, 13, names);
}

// One file of 200 extents on 16,384 paths: each path's entry holds the
// file's pieces, 50 MB of them.
udf_image::Bytes SharedManyExtents() {
  Volume v;
  PadTo(v, 2 << 20);
  const uint32_t data = v.AllocBlocks(400);
  v.PutBlocks(data, udf_image::Bytes(400 * 2048, 'e'));
  // Every other block, so that no two extents join into one piece.
  udf_image::FileEntry e;
  e.size = 200 * 2048;
  for (uint32_t i = 0; i < 200; i++)
    e.extents.push_back({2048, data + 2 * i});
  const uint32_t file = v.AllocBlocks(1);
  v.PutBlocks(file, udf_image::MakeFileEntry(e, v.BlockSize(), file));
  return SharedLevels(v, 14, {v.Entry(u"f", file)});
}

// ---- ISO 9660 ----------------------------------------------------------

using namespace iso_test;

// One root of `blocks` blocks full of file records that all name one
// extent, read as the primary tree, as the Joliet tree (whose descriptor
// names the same root) and as the Rock Ridge tree.
std::vector<uint8_t> ThreeTreesOneRoot(uint32_t blocks) {
  const uint32_t kRoot = 20;
  const uint32_t data = kRoot + blocks;
  Image image;
  std::vector<Record> records;
  Record self = DirRecord(std::string(1, '\0'), kRoot, blocks * kBlock);
  self.systemUse = Join({Sp(), Er("RRIP_1991A")});
  records.push_back(self);
  records.push_back(DirRecord(std::string(1, '\1'), kRoot, blocks * kBlock));
  char id[16];
  // 49 records of 41 bytes to a block.
  for (unsigned i = 0; records.size() < (size_t)blocks * 49; i++) {
    std::snprintf(id, sizeof id, "F%06u", i);
    records.push_back(FileRecord(id, data, 1 << 20));
  }
  image.PutDirectory(kRoot, records);
  image.Put((uint64_t)data * kBlock, std::vector<uint8_t>(1 << 20, 'd'));
  image.PutTwoVolumesOneRoot(kRoot, blocks * kBlock, data + 512, "SHARED");
  return image.Finish();
}

// ---- The walk ----------------------------------------------------------

struct ViewWalk {
  uint64_t entries = 0, nameBytes = 0, linkBytes = 0;
  std::vector<std::string> refused;
};

// Every tree the image holds, then every entry of each served one, names
// and targets touched; no recursion, so a deep tree costs heap only.
ViewWalk WalkEveryTree(const Disc &d) {
  ViewWalk w;
  for (const TreeInfo &info : d.Trees()) {
    if (!info.served) {
      w.refused.push_back(info.reason);
      continue;
    }
    const Tree *t = d.GetTree(info.kind);
    std::vector<const Entry *> stack = {&t->Root()};
    while (!stack.empty()) {
      const Entry *e = stack.back();
      stack.pop_back();
      w.entries++;
      w.nameBytes += e->name.size();
      w.linkBytes += e->linkTarget.size();
      if (e->kind == EntryKind::Directory)
        for (const Entry *c : t->Children(*e))
          stack.push_back(c);
    }
  }
  return w;
}

struct ViewCase {
  const char *name;
  std::function<std::vector<uint8_t>()> make;
  // What else to look at in the walk; returns what is wrong.
  std::function<std::string(const ViewWalk &)> check;
};

void PrintTo(const ViewCase &c, std::ostream *os) { *os << c.name; }

// Each refusal is the one of memory, said as such.
std::string RefusedOnlyForMemory(const ViewWalk &w) {
  std::string v;
  for (const std::string &r : w.refused)
    if (r.find("more memory than an image of this size") == std::string::npos)
      v += "refused for another reason: " + r + "; ";
  return v;
}

std::string AllPathsServed(const ViewWalk &w, uint64_t entries) {
  return RefusedOnlyForMemory(w) + Expect(w.refused.empty() && w.entries == entries,
                                          "walked " + std::to_string(w.entries) + " entries, " +
                                              std::to_string(w.refused.size()) + " trees refused");
}

const ViewCase kViewCases[] = {
    // 2 + 4 + ... + 2^16 directories, 2^16 links and the root.
    {"udf_shared_link_16k", [] { return SharedLongLink(64); },
     [](const ViewWalk &w) {
       return AllPathsServed(w, (2u << 16) - 2 + (1u << 16) + 1) +
              Expect(w.linkBytes == (uint64_t)(1u << 16) * (64 * 251 - 1), "link bytes " + std::to_string(w.linkBytes));
     }},
    {"udf_shared_link_41k", [] { return SharedLongLink(164); },
     [](const ViewWalk &w) { return AllPathsServed(w, (2u << 16) - 2 + (1u << 16) + 1); }},
    {"udf_shared_long_names", SharedLongNames,
     [](const ViewWalk &w) {
       return AllPathsServed(w, (2u << 13) - 2 + 40 * (1u << 13) + 1) +
              Expect(w.nameBytes == (2u << 13) - 2 + 40ull * (1u << 13) * 507, "name bytes " + std::to_string(w.nameBytes));
     }},
    {"udf_shared_many_extents", SharedManyExtents,
     [](const ViewWalk &w) { return RefusedOnlyForMemory(w) + Expect(w.refused.size() == 1, "not refused"); }},
    // Each tree alone fits; the three together pass the image's share.
    {"iso_three_trees_one_root", [] { return ThreeTreesOneRoot(4000); },
     [](const ViewWalk &w) {
       return RefusedOnlyForMemory(w) +
              Expect(!w.refused.empty() && w.entries >= 49 * 4000 - 2, "walked " + std::to_string(w.entries) + ", " +
                                                                     std::to_string(w.refused.size()) + " refused");
     }},
};

class HostileView : public ::testing::TestWithParam<ViewCase> {
 protected:
  static void SetUpTestSuite() { dir = new std::string(MakeTempDir("hostile_view")); }
  static void TearDownTestSuite() {
    std::error_code ignored;
    std::filesystem::remove_all(*dir, ignored);
    delete dir;
  }
  static std::string *dir;
};

std::string *HostileView::dir = nullptr;

TEST_P(HostileView, EveryTreeAtOnceStaysWithinTheBounds) {
  const ViewCase &c = GetParam();
  const std::string path = *dir + "/" + c.name + ".img";
  ASSERT_TRUE(WriteFile(path, c.make()));
  HostileReport report;
  report.memoryBound = HostileMemoryBound(FileSize(path));
  report.run = RunMeasured(
      [&]() -> std::string {
        OpenResult result;
        std::unique_ptr<Disc> d = Disc::Open(path, &result);
        if (!d)
          return "not opened: " + result.message + "; ";
        return c.check(WalkEveryTree(*d));
      },
      2 * report.memoryBound, 30.0);
  report.summary = std::to_string(report.run.seconds) + " s, " + std::to_string(report.run.peakGrowthBytes >> 10) +
                   " KiB";
  EXPECT_EQ("", report.Verdict());
  std::printf("%s: %s\n", c.name, report.summary.c_str());
}

INSTANTIATE_TEST_SUITE_P(Shared, HostileView, ::testing::ValuesIn(kViewCases),
                         [](const ::testing::TestParamInfo<ViewCase> &i) { return std::string(i.param.name); });

// One tree asked for is read alone: asking for UDF on a large image that
// holds only ISO 9660 trees costs none of them, where reading them all
// takes a hundred megabytes.
TEST_F(HostileView, OneTreeAskedForIsReadAlone) {
  const std::string path = *dir + "/iso_only.img";
  ASSERT_TRUE(WriteFile(path, ThreeTreesOneRoot(4000)));
  const auto measure = [&](bool all) {
    return RunMeasured(
        [&]() -> std::string {
          std::unique_ptr<Disc> d = Disc::Open(path);
          if (!d)
            return "not opened";
          if (all)
            return Expect(d->Trees().size() == 3, "trees " + std::to_string(d->Trees().size()));
          return Expect(!d->GetTree(TreeKind::Udf) && !d->InfoOf(TreeKind::Udf), "a UDF tree found");
        },
        1ll << 32, 30.0);
  };
  const MeasuredRun alone = measure(false), all = measure(true);
  ASSERT_TRUE(alone.finished && all.finished) << alone.failure << all.failure;
  EXPECT_EQ("", alone.complaint + all.complaint);
  if (alone.memoryMeasured && !MeasuredUnderSanitizer()) {
    EXPECT_LT(alone.peakGrowthBytes, all.peakGrowthBytes / 10) << alone.peakGrowthBytes << " " << all.peakGrowthBytes;
  }
}

// Records that name one extent are one file only where their data are the
// same: the same length, the same extents, the same stored form.
TEST(DiscSharedData, OneExtentIsOneFileOnlyWhereTheDataAgree) {
  const uint32_t root = 20, shared = 30, zipped = 40, second = 50, third = 51;
  Image image;
  image.Put((uint64_t)shared * kBlock, std::vector<uint8_t>(9000, 's'));
  const std::string text(4096, 'z');
  ZisofsBuilt z = MakeZisofs(text);
  // Stored in as many bytes as it inflates to, so that only its form tells
  // it from the plain file of the same extent.
  z.bytes.resize(text.size(), 0);
  image.Put((uint64_t)zipped * kBlock, z.bytes);
  image.Put((uint64_t)second * kBlock, std::vector<uint8_t>(2 * kBlock, 't'));
  const auto file = [](const char *id, uint32_t extent, uint32_t length, Bytes8 extra = {}) {
    Record r = FileRecord(id, extent, length);
    r.systemUse = Join({Nm(0, id), Px(0100644, 2, 0, 0), extra});
    return r;
  };
  // Two extents each: the first shared, the second not.
  const auto part = [&](const char *id, uint32_t next) {
    Record first = file(id, shared, kBlock);
    first.flags = 0x80;
    return std::vector<Record>{first, file(id, next, 100)};
  };
  Record self = DirRecord(std::string(1, '\0'), root, kBlock);
  self.systemUse = Join({Sp(), Er("RRIP_1991A")});
  std::vector<Record> records = {self,
                                 DirRecord(std::string(1, '\1'), root, kBlock),
                                 file("a", shared, 5000),
                                 file("b", shared, 9000),
                                 file("c", shared, 5000),
                                 file("z", zipped, (uint32_t)text.size(), Zf((uint32_t)text.size())),
                                 file("y", zipped, (uint32_t)text.size()),
                                 file("x", zipped, (uint32_t)text.size(), Zf((uint32_t)text.size()))};
  for (const auto &p : {part("m", second), part("n", third), part("o", second)})
    records.insert(records.end(), p.begin(), p.end());
  image.PutDirectory(root, records);
  VolumeFields v;
  v.volumeId = Bytes("LINKS");
  v.spaceSize = 60;
  v.root = DirRecord(std::string(1, '\0'), root, kBlock);
  image.PutVolume(16, v);
  image.PutTerminator(17);
  image.Block(59);
  auto m = disc_test::OpenBytes(image.Finish());
  ASSERT_TRUE(m.disc);
  const Tree *t = m.disc->GetTree(TreeKind::RockRidge);
  ASSERT_TRUE(t);
  const struct {
    const char *a, *b;
    bool same;
  } cases[] = {
      {"a", "c", true},  {"a", "b", false},  // one extent, two lengths
      {"z", "x", true},  {"z", "y", false},  // one extent, stored compressed or as it is
      {"m", "o", true},  {"m", "n", false},  // one first extent, the second apart
  };
  for (const auto &c : cases) {
    const Entry *a = t->Find(c.a), *b = t->Find(c.b);
    ASSERT_TRUE(a && b) << c.a << " " << c.b;
    EXPECT_EQ(a->dataKey, b->dataKey) << c.a << " " << c.b;
    EXPECT_EQ(c.same, t->SameData(*a, *b)) << c.a << " " << c.b;
    EXPECT_EQ(c.same, t->SameData(*b, *a)) << c.a << " " << c.b;
  }
  EXPECT_EQ(std::string(4096, 'z'), disc_test::ReadAll(*t, *t->Find("z")));
}

// An erased file and an erased directory beside a live file: a file system
// shows the live one; asked for, the erased ones come too, marked, and what
// the erased directory holds with them.
TEST(DiscDeleted, DeletedUdfEntriesStayOutUnlessAskedFor) {
  Volume v;
  const uint32_t root = v.AllocBlocks(1), old = v.AllocBlocks(1);
  const uint32_t live = v.AddFile({'l'}), gone = v.AddFile({'g'}), inside = v.AddFile({'i'});
  v.PutDirectory(old, {v.ParentEntry(root), v.Entry(u"inside.txt", inside)}, udf_image::Alloc::Inline);
  v.PutDirectory(root,
                 {v.ParentEntry(root), v.Entry(u"gone.txt", gone, udf_image::kCharDeleted),
                  v.Entry(u"live.txt", live),
                  v.Entry(u"old", old, udf_image::kCharDir | udf_image::kCharDeleted)},
                 udf_image::Alloc::Inline);
  v.fileSet.rootBlock = root;
  const udf_image::Bytes image = Recognised(v);
  for (const bool asked : {false, true}) {
    OpenOptions options;
    options.deleted = asked;
    OpenResult result;
    std::unique_ptr<Disc> d = Disc::OpenMemory(image.data(), image.size(), &result, options);
    ASSERT_TRUE(d) << result.message;
    const Tree *t = d->GetTree(TreeKind::Udf);
    ASSERT_TRUE(t);
    std::vector<std::string> seen;
    for (const Entry *e : t->Children(t->Root()))
      seen.push_back(e->name + (e->deleted ? " deleted" : ""));
    const std::vector<std::string> expected =
        asked ? std::vector<std::string>{"gone.txt deleted", "live.txt", "old deleted"}
              : std::vector<std::string>{"live.txt"};
    EXPECT_EQ(expected, seen) << asked;
    const Entry *in = t->Find("old/inside.txt");
    EXPECT_EQ(asked, in != nullptr);
    if (in) {
      EXPECT_FALSE(in->deleted);
      EXPECT_EQ("i", disc_test::ReadAll(*t, *in));
    }
    EXPECT_EQ(asked ? 4u : 1u, disc_test::InfoOf(*d, TreeKind::Udf)->entries);
  }
}

// A file cut 3,000 bytes in by the image's end: a read serves those bytes,
// the next says why it stops, and so does any read past the cut.
TEST(DiscTruncated, AReadAcrossTheImagesEndServesWhatIsThere) {
  std::string large(1 << 20, 0);
  for (size_t i = 0; i < large.size(); i++)
    large[i] = (char)(i * 7 + i / 4096);
  iso_test::Built built = BuildImage(iso_test::Node::Dir("", {iso_test::Node::File("LARGE.BIN;1", large)}));
  const size_t record = built.recordOffset.at("LARGE.BIN;1");
  const uint32_t extent = (uint32_t)built.bytes[record + 2] | (uint32_t)built.bytes[record + 3] << 8 |
                          (uint32_t)built.bytes[record + 4] << 16 | (uint32_t)built.bytes[record + 5] << 24;
  built.bytes.resize((size_t)extent * kBlock + 3000);
  auto m = disc_test::OpenBytes(built.bytes);
  ASSERT_TRUE(m.disc);
  const Tree *t = m.disc->GetTree(TreeKind::Iso9660);
  ASSERT_TRUE(t);
  const Entry *f = t->Find("LARGE.BIN");
  ASSERT_TRUE(f);
  std::vector<char> buffer(1 << 20);
  std::string why;
  EXPECT_EQ(3000, t->Read(*f, 0, buffer.data(), buffer.size(), &why));
  EXPECT_EQ(large.substr(0, 3000), std::string(buffer.data(), 3000));
  EXPECT_EQ(1000, t->Read(*f, 2000, buffer.data(), 5000, &why));
  EXPECT_EQ(large.substr(2000, 1000), std::string(buffer.data(), 1000));
  for (const uint64_t at : {3000ull, 500000ull}) {
    why.clear();
    EXPECT_EQ(-1, t->Read(*f, at, buffer.data(), 100, &why)) << at;
    EXPECT_EQ("the file's data lie beyond the end of the image", why) << at;
  }
}

// An image that shrinks while it is open: the same, where it ends now.
TEST_F(HostileView, AnImageThatShrinksWhileOpenReadsAsFarAsItGoes) {
  std::string large(1 << 20, 0);
  for (size_t i = 0; i < large.size(); i++)
    large[i] = (char)(i * 13 + i / 512);
  const iso_test::Built built = BuildImage(iso_test::Node::Dir("", {iso_test::Node::File("LARGE.BIN;1", large)}));
  const size_t record = built.recordOffset.at("LARGE.BIN;1");
  const uint32_t extent = (uint32_t)built.bytes[record + 2] | (uint32_t)built.bytes[record + 3] << 8 |
                          (uint32_t)built.bytes[record + 4] << 16 | (uint32_t)built.bytes[record + 5] << 24;
  const std::string path = *dir + "/shrinking.iso";
  ASSERT_TRUE(WriteFile(path, built.bytes));
  std::unique_ptr<Disc> d = Disc::Open(path);
  ASSERT_TRUE(d);
  const Tree *t = d->GetTree(TreeKind::Iso9660);
  ASSERT_TRUE(t);
  const Entry *f = t->Find("LARGE.BIN");
  ASSERT_TRUE(f);
  std::error_code error;
  std::filesystem::resize_file(path, (uint64_t)extent * kBlock + 5000, error);
  if (error)
    GTEST_SKIP() << "the system does not cut a file that is open: " << error.message();
  std::vector<char> buffer(1 << 20);
  std::string why;
  EXPECT_EQ(5000, t->Read(*f, 0, buffer.data(), buffer.size(), &why));
  EXPECT_EQ(large.substr(0, 5000), std::string(buffer.data(), 5000));
  EXPECT_EQ(-1, t->Read(*f, 5000, buffer.data(), buffer.size(), &why));
  EXPECT_EQ("the file's data lie beyond the end of the image", why);
}

}  // namespace
