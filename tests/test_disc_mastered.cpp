// The disc view over images the mastering tools made: Rock Ridge trees set
// beside bsdtar's extraction and the source trees' listings, relocated and
// zisofs files included; UDF dates made under other time zones.
#include <gtest/gtest.h>

#include <filesystem>

#include "dvd_image.h"
#include "support/DiscPeer.h"
#include "support/DiscViewTest.h"
#include "support/LargeIsoMarks.h"
#include "support/TestPaths.h"

using namespace disc;
using namespace disc_test;

namespace {

std::unique_ptr<Disc> OpenImage(const std::string &name) {
  OpenResult result;
  std::unique_ptr<Disc> d = Disc::Open(TestImagePath(name), &result);
  EXPECT_TRUE(d) << name << ": " << result.message;
  return d;
}

struct RockRidgeImage {
  const char *image;
  const char *source;  // rr-src-<kind>, with its .list
};
const RockRidgeImage kRockRidgeImages[] = {
    {"rr-xorriso.iso", "rr-src-xorriso"},
    {"rr-deep-genisoimage.iso", "rr-src-deep"},
    {"rr-zisofs-xorriso.iso", "rr-src-zisofs"},
    {"rr-zisofs-mkzftree.iso", "rr-src-zisofs"},
};

TEST(DiscMastered, RockRidgeTreesListAsTheirSourcesAndAsBsdtarExtractsThem) {
  for (const RockRidgeImage &c : kRockRidgeImages) {
    SCOPED_TRACE(c.image);
    std::unique_ptr<Disc> d = OpenImage(c.image);
    ASSERT_TRUE(d);
    const Tree *rr = d->DefaultTree();
    ASSERT_TRUE(rr);
    EXPECT_EQ(rr->Kind(), TreeKind::RockRidge);
    // Names, kinds, modes, times, link targets and sizes as the tree was.
    const auto listed = ReadList(TestImagePath(c.source) + ".list");
    ASSERT_FALSE(listed.empty());
    const auto viewed = ListTree(*rr);
    EXPECT_EQ(viewed.size(), listed.size());
    for (const auto &l : listed) {
      auto v = viewed.find(l.first);
      ASSERT_NE(v, viewed.end()) << l.first;
      EXPECT_EQ(v->second.kind, l.second.kind) << l.first;
      EXPECT_EQ(v->second.target, l.second.target) << l.first;
      EXPECT_EQ(v->second.size, l.second.size) << l.first;
      EXPECT_EQ(v->second.mtime, l.second.mtime) << l.first;
      if (l.second.kind != 'l') {
        EXPECT_EQ(v->second.mode, l.second.mode) << l.first;
      }
    }
    // And byte for byte what bsdtar extracts. bsdtar drops the '/' after a
    // component continued into a second SL entry; the listing above holds
    // the true target of that link.
    if (!BsdtarRuns())
      continue;
    const std::string out = MakeTempDir("bsdtar");
    if (ExtractWithBsdtar(TestImagePath(c.image), out))
      EXPECT_EQ(CompareWithFolder(*rr, out, {"longlink"}), std::vector<std::string>());
    else
      ADD_FAILURE() << "bsdtar could not extract " << c.image;
    std::filesystem::remove_all(out);
  }
}

// Where a tree says a file lies in the image as it is, the image's bytes
// there are the file's; compressed files say nothing.
TEST(DiscMastered, AFileOfOneImageRunReadsAsTheImageThere) {
  for (const RockRidgeImage &c : kRockRidgeImages) {
    SCOPED_TRACE(c.image);
    std::unique_ptr<Disc> d = OpenImage(c.image);
    ASSERT_TRUE(d);
    const bool zisofs = std::string(c.image).find("zisofs") != std::string::npos;
    for (TreeKind kind : {TreeKind::RockRidge, TreeKind::Joliet, TreeKind::Iso9660}) {
      SCOPED_TRACE(TreeKindName(kind));
      const Tree *t = d->GetTree(kind);
      // Not every image has a Joliet tree.
      ASSERT_TRUE(t || kind == TreeKind::Joliet);
      if (!t)
        continue;
      unsigned runs = 0, others = 0;
      std::vector<const Entry *> stack{&t->Root()};
      while (!stack.empty()) {
        const Entry *e = stack.back();
        stack.pop_back();
        for (const Entry *child : t->Children(*e))
          stack.push_back(child);
        uint64_t at = 0;
        if (e->kind != EntryKind::File || e->size == 0)
          continue;
        if (!t->ImageRun(*e, &at)) {
          others++;
          continue;
        }
        runs++;
        std::string raw((size_t)e->size, '\0');
        ASSERT_EQ(d->ReadImage(at, &raw[0], raw.size()), (int64_t)raw.size()) << t->PathOf(*e);
        EXPECT_TRUE(raw == ReadAll(*t, *e)) << t->PathOf(*e);
      }
      EXPECT_GT(runs, 0u);
      // The Rock Ridge tree inflates the compressed files; the others
      // serve them as recorded, in one run each.
      EXPECT_EQ(others > 0, zisofs && kind == TreeKind::RockRidge) << others;
    }
  }
}

TEST(DiscMastered, RelocatedDirectoriesStandWhereTheyBelong) {
  std::unique_ptr<Disc> d = OpenImage("rr-deep-genisoimage.iso");
  ASSERT_TRUE(d);
  const Tree *rr = d->GetTree(TreeKind::RockRidge);
  const Tree *plain = d->GetTree(TreeKind::Iso9660);
  ASSERT_TRUE(rr && plain);
  EXPECT_EQ(rr->Find("rr_moved"), nullptr);
  EXPECT_NE(plain->Find("RR_MOVED"), nullptr);
  const Entry *leaf = rr->Find("L1/L2/L3/L4/L5/L6/L7/L8/L9/L10/L11/LEAF.TXT");
  ASSERT_TRUE(leaf);
  EXPECT_EQ(ReadAll(*rr, *leaf), "deep\n");
  EXPECT_EQ(rr->Find("L1/L2/L3/L4/L5/L6/L7/L8/L9/L10/L11/..")->name, "L10");
}

TEST(DiscMastered, HardLinksShareTheirDataKey) {
  std::unique_ptr<Disc> d = OpenImage("rr-xorriso.iso");
  ASSERT_TRUE(d);
  const Tree *rr = d->GetTree(TreeKind::RockRidge);
  const Entry *a = rr->Find("dir/hard1");
  const Entry *b = rr->Find("dir/sub/hard2");
  ASSERT_TRUE(a && b);
  EXPECT_NE(a->dataKey, 0u);
  EXPECT_EQ(a->dataKey, b->dataKey);
  EXPECT_EQ(a->links, 2u);
  EXPECT_NE(a->dataKey, rr->Find("modes")->dataKey);
  EXPECT_TRUE(rr->MayShareData());
}

// Files of 5 and 9 GiB that ISO 9660 records in several extents: one entry
// each in every tree, read at every mark, across the extents' ends. (The
// exports' test reads them whole; the view reads the same parts.)
TEST(DiscMastered, FilesInSeveralExtentsReadBackByteExactInEveryTree) {
  using namespace large_iso;
  std::unique_ptr<Disc> d = OpenImage("iso-large-xorriso.iso");
  ASSERT_TRUE(d);
  std::vector<char> got(kMarkSize), want(kMarkSize);
  for (TreeKind kind : {TreeKind::RockRidge, TreeKind::Joliet, TreeKind::Iso9660}) {
    SCOPED_TRACE(TreeKindName(kind));
    const Tree *t = d->GetTree(kind);
    ASSERT_TRUE(t);
    EXPECT_EQ(t->Root().childCount, 3u);
    for (const LargeFile &f : kLargeFiles) {
      SCOPED_TRACE(f.name);
      const Entry *e = t->Find(f.name);
      ASSERT_TRUE(e);
      EXPECT_EQ(e->size, (uint64_t)f.size);
      for (long long at : Marks(f)) {
        ASSERT_EQ(t->Read(*e, (uint64_t)at, got.data(), kMarkSize), (int64_t)kMarkSize) << at;
        Expected(f, at, kMarkSize, want.data());
        EXPECT_EQ(std::memcmp(got.data(), want.data(), kMarkSize), 0) << at;
      }
      EXPECT_EQ(t->Read(*e, (uint64_t)f.size, got.data(), 1), 0);
    }
  }
}

uint64_t FileTimeTicks(const _FILETIME &t) { return (uint64_t)t.dwHighDateTime << 32 | t.dwLowDateTime; }
const int64_t kUnixEpochSeconds = 11644473600LL;

TEST(DiscMastered, UdfDatesAreTrueUtcThroughTheViewAndStayAsRecordedThroughTheExports) {
  const int64_t utc = 1614834367;  // 2021-03-04 05:06:07 UTC
  struct Case {
    const char *image;
    int64_t zoneSeconds;  // the local time the exports give, less UTC
  } cases[] = {{"disc-tz-newyork.iso", -5 * 3600}, {"disc-tz-tokyo.iso", 9 * 3600}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.image);
    std::unique_ptr<Disc> d = OpenImage(c.image);
    ASSERT_TRUE(d);
    const Tree *udf = d->GetTree(TreeKind::Udf);
    ASSERT_TRUE(udf);
    for (const char *path : {"a.txt", "sub", "sub/b.txt"})
      EXPECT_EQ(udf->Find(path)->modified.seconds, utc) << path;
    EXPECT_EQ(d->GetTree(TreeKind::RockRidge)->Find("a.txt")->modified.seconds, utc);

    dvd_image_t *image = dvd_image_OpenA(TestImagePath(c.image).c_str());
    ASSERT_TRUE(image);
    dvd_dir_t *root = dvd_image_GetRootDir(image);
    dvd_file_t *f = dvd_image_OpenFile(root, "a.txt");
    ASSERT_TRUE(f);
    EXPECT_EQ((int64_t)(FileTimeTicks(dvd_image_GetFileDate(f)) / 10000000) - kUnixEpochSeconds,
              utc + c.zoneSeconds);
    dvd_image_CloseFile(f);
    dvd_image_CloseDir(root);
    dvd_image_Close(image);
  }
}

}  // namespace
