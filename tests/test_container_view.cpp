// Image sets through the view: a set built from an image genisoimage made
// opens by any of its files with the same trees, names, sizes and bytes as
// the image itself.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>

// The builders' tables name only the fields a set needs.
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"

#include "disc/DiscView.h"
#include "support/ContainerBuilders.h"
#include "support/TestPaths.h"

namespace {

using namespace container_test;

// Every entry of a tree by path: its kind, size and bytes.
std::map<std::string, std::string> Contents(const disc::Tree &tree) {
  std::map<std::string, std::string> out;
  std::vector<const disc::Entry *> pending = {&tree.Root()};
  while (!pending.empty()) {
    const disc::Entry *dir = pending.back();
    pending.pop_back();
    for (const disc::Entry *e : tree.Children(*dir)) {
      std::string facts = std::to_string((int)e->kind) + ":" + std::to_string(e->size) + ":";
      if (e->kind == disc::EntryKind::Directory) {
        pending.push_back(e);
      } else if (e->kind == disc::EntryKind::File) {
        std::string bytes(e->size, '\0');
        EXPECT_EQ((int64_t)e->size, tree.Read(*e, 0, &bytes[0], bytes.size())) << tree.PathOf(*e);
        facts += bytes;
      }
      out[tree.PathOf(*e)] = facts;
    }
  }
  return out;
}

class ContainerView : public ::testing::Test {
 protected:
  void SetUp() override {
    isoPath = TestImagePath("iso-joliet-genisoimage.iso");
    iso = ReadFile(isoPath);
    ASSERT_GT(iso.size(), 100u * 2048);
    blocks = (uint32_t)(iso.size() / 2048);
    dir = MakeTempDir("container-view");
  }
  void TearDown() override {
    std::error_code ignored;
    std::filesystem::remove_all(dir, ignored);
  }
  std::string P(const std::string &name) const { return dir + "/" + name; }

  // Opened by path, the set shows every tree the image shows, alike.
  void ExpectLikeTheImage(const std::string &name) {
    SCOPED_TRACE(name);
    disc::OpenResult result;
    const std::unique_ptr<disc::Disc> set = disc::Disc::Open(P(name), &result);
    ASSERT_TRUE(set) << result.message;
    const std::unique_ptr<disc::Disc> image = disc::Disc::Open(isoPath);
    ASSERT_TRUE(image);
    size_t compared = 0;
    for (disc::TreeKind kind : {disc::TreeKind::Joliet, disc::TreeKind::Iso9660}) {
      const disc::Tree *want = image->GetTree(kind);
      const disc::Tree *got = set->GetTree(kind);
      ASSERT_EQ(want != nullptr, got != nullptr) << disc::TreeKindName(kind);
      if (!want)
        continue;
      EXPECT_TRUE(Contents(*want) == Contents(*got)) << disc::TreeKindName(kind) << " differs";
      compared++;
    }
    EXPECT_GT(compared, 0u);
  }

  std::string isoPath;
  std::vector<uint8_t> iso;
  uint32_t blocks = 0;
  std::string dir;
};

TEST_F(ContainerView, EverySetOpensAsTheImageItHolds) {
  // A cue sheet of raw Mode 1 sectors with an audio track after them,
  // opened by the sheet and by its .bin; names with spaces.
  std::vector<uint8_t> bin = RawSectors(iso, 0, 1);
  Append(&bin, AudioSectors(100, 3));
  ASSERT_TRUE(WriteFile(P("disc image.bin"), bin));
  ASSERT_TRUE(WriteText(P("disc image.cue"), CueText({{"disc image.bin", "BINARY", "MODE1/2352"},
                                                      {"", "BINARY", "AUDIO", {}, {{1, blocks}}}})));
#ifndef _WIN32  // no libcue in the Windows build
  ExpectLikeTheImage("disc image.cue");
#endif
  ExpectLikeTheImage("disc image.bin");

  // CloneCD, by its .ccd and its .img.
  ASSERT_TRUE(WriteFile(P("c.img"), RawSectors(iso, 0, 1)));
  ASSERT_TRUE(WriteText(P("c.ccd"), CcdText({{{1, 1, 4, 0, 1, -1, 0}}, {(int32_t)blocks}})));
  ExpectLikeTheImage("c.ccd");
  ExpectLikeTheImage("c.img");

  // Alcohol, in Mode 2 Form 1 sectors.
  ASSERT_TRUE(WriteFile(P("a.mdf"), RawSectors(iso, 0, 1)));
  MdsDisc alcohol;
  alcohol.tracks = {{1, 1, 0xAA, 2352, false, 4, 0, 0, 150, blocks}};
  ASSERT_TRUE(WriteFile(P("a.mds"), MdsBytes(alcohol)));
  ExpectLikeTheImage("a.mds");

  // Nero, disc at once, track 1's pregap stored.
  std::vector<uint8_t> nrg = Zeros(150, 2048);
  Append(&nrg, iso);
  const uint64_t end = nrg.size();
  Append(&nrg, NrgTrailer({{false, {{0x00, 2048, 0, 150 * 2048, end, -150, 0, 4}}}}, true, end));
  ASSERT_TRUE(WriteFile(P("n.nrg"), nrg));
  ExpectLikeTheImage("n.nrg");

  // cdrdao, raw Mode 1.
  ASSERT_TRUE(WriteFile(P("d.bin"), RawSectors(iso, 0, 1)));
  ASSERT_TRUE(WriteText(P("d.toc"), TocText({{"MODE1_RAW", {"DATAFILE \"d.bin\""}}})));
  ExpectLikeTheImage("d.toc");
}

}  // namespace
