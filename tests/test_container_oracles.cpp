// Containers against the tools that convert or list them: the data
// track's user bytes, read at the offsets of the layout, are the .iso that
// bchunk, iat, ccd2iso, mdf2iso and nrg2iso make of the same set, and
// cd-info lists the tracks the layout holds. Sets are built from an image
// genisoimage made, in raw sectors where the format keeps them.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>

// The builders' tables name only the fields a set needs.
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"

#include "source/ContainerOpen.h"
#include "support/ContainerBuilders.h"
#include "support/TestPaths.h"

namespace {

using namespace container_test;
using source::DiscLayout;
using source::SectorFormat;
using source::Track;

const uint32_t kRaw = 2352;

bool HaveTool(const char *name) {
#ifdef _WIN32
  (void)name;
  return false;  // the converters are Linux programs
#else
  return std::system((std::string("command -v ") + name + " >/dev/null 2>&1").c_str()) == 0;
#endif
}

std::string Quoted(const std::string &s) { return "'" + s + "'"; }

bool Shell(const std::string &command) { return std::system((command + " >/dev/null 2>&1").c_str()) == 0; }

// The 2048 user bytes of each sector of a data track from INDEX 01 on,
// read where the layout says they are.
std::vector<uint8_t> UserBytes(const DiscLayout &layout, const Track &t) {
  const std::vector<uint8_t> file = ReadFile(layout.files[t.file]);
  std::vector<uint8_t> out;
  for (uint32_t i = t.pregap; i < t.length; i++) {
    const uint64_t at = t.offset + (uint64_t)i * t.stride;
    size_t user = 0;
    if (t.format == SectorFormat::Raw2352)
      user = file[at + 15] == 2 ? 24 : 16;
    else if (t.format == SectorFormat::Mode2_2336)
      user = 8;
    if (at + user + 2048 > file.size())
      break;
    out.insert(out.end(), file.begin() + (long)(at + user), file.begin() + (long)(at + user + 2048));
  }
  return out;
}

class Oracles : public ::testing::Test {
 protected:
  void SetUp() override {
    iso = ReadFile(TestImagePath("iso-joliet-genisoimage.iso"));
    ASSERT_GT(iso.size(), 100u * 2048);
    blocks = (uint32_t)(iso.size() / 2048);
    dir = MakeTempDir("oracles");
  }
  void TearDown() override {
    std::error_code ignored;
    std::filesystem::remove_all(dir, ignored);
  }
  std::string P(const std::string &name) const { return dir + "/" + name; }

  DiscLayout Open(const std::string &name) {
    DiscLayout layout;
    std::string reason;
    EXPECT_EQ(source::ContainerResult::Opened, source::OpenContainer(P(name), &layout, &reason)) << reason;
    return layout;
  }

  // The first data track's user bytes equal the converter's output (its
  // first iso.size() bytes: nrg2iso copies the chunks after them).
  void ExpectConverted(const DiscLayout &layout, const std::string &output) {
    ASSERT_FALSE(layout.tracks.empty());
    const std::vector<uint8_t> served = UserBytes(layout, layout.tracks[0]);
    std::vector<uint8_t> converted = ReadFile(output);
    ASSERT_GE(converted.size(), iso.size()) << output;
    converted.resize(iso.size());
    EXPECT_EQ(iso, converted) << output << " is not the image the set was built from";
    EXPECT_TRUE(served == converted) << "the layout's bytes differ from " << output;
  }

  std::vector<uint8_t> iso;
  uint32_t blocks = 0;
  std::string dir;
};

TEST_F(Oracles, CueSheetsAsBchunkAndIatConvertThem) {
  if (!HaveTool("bchunk") || !HaveTool("iat"))
    GTEST_SKIP() << "bchunk or iat missing";
  const struct {
    const char *mode;
    unsigned sectorMode;
  } modes[] = {{"MODE1/2352", 1}, {"MODE2/2352", 2}};
  for (const auto &m : modes) {
    SCOPED_TRACE(m.mode);
    std::vector<uint8_t> bin = RawSectors(iso, 0, m.sectorMode);
    Append(&bin, AudioSectors(100, 3));
    ASSERT_TRUE(WriteFile(P("disc image.bin"), bin));
    ASSERT_TRUE(WriteText(P("disc image.cue"), CueText({{"disc image.bin", "BINARY", m.mode},
                                                        {"", "BINARY", "AUDIO", {}, {{1, blocks}}}})));
    const DiscLayout layout = Open("disc image.cue");
    ASSERT_TRUE(Shell("cd " + Quoted(dir) + " && bchunk 'disc image.bin' 'disc image.cue' out"));
    ExpectConverted(layout, P("out01.iso"));
    // bchunk's second track: the audio bytes the layout's track 2 holds.
    ASSERT_EQ(2u, layout.tracks.size());
    const Track &audio = layout.tracks[1];
    const std::vector<uint8_t> cdr = ReadFile(P("out02.cdr"));
    ASSERT_EQ((size_t)audio.length * kRaw, cdr.size());
    EXPECT_TRUE(std::equal(cdr.begin(), cdr.end(), bin.begin() + (long)audio.offset));
    ASSERT_TRUE(Shell("iat " + Quoted(P("disc image.bin")) + " " + Quoted(P("iat.iso"))));
    ExpectConverted(layout, P("iat.iso"));
  }
}

TEST_F(Oracles, CloneCdAsCcd2isoConvertsIt) {
  if (!HaveTool("ccd2iso"))
    GTEST_SKIP() << "ccd2iso missing";
  ASSERT_TRUE(WriteFile(P("c.img"), RawSectors(iso, 0, 1)));
  ASSERT_TRUE(WriteText(P("c.ccd"), CcdText({{{1, 1, 4, 0, 1, -1, 0}}, {(int32_t)blocks}})));
  const DiscLayout layout = Open("c.img");
  ASSERT_TRUE(Shell("ccd2iso " + Quoted(P("c.img")) + " " + Quoted(P("c.iso"))));
  ExpectConverted(layout, P("c.iso"));
}

TEST_F(Oracles, AlcoholAsMdf2isoConvertsIt) {
  if (!HaveTool("mdf2iso"))
    GTEST_SKIP() << "mdf2iso missing";
  ASSERT_TRUE(WriteFile(P("a.mdf"), RawSectors(iso, 0, 1)));
  MdsDisc disc;
  disc.tracks = {{1, 1, 0xAA, 2352, false, 4, 0, 0, 150, blocks}};
  ASSERT_TRUE(WriteFile(P("a.mds"), MdsBytes(disc)));
  const DiscLayout layout = Open("a.mdf");
  ASSERT_TRUE(Shell("mdf2iso " + Quoted(P("a.mdf")) + " " + Quoted(P("a.iso"))));
  ExpectConverted(layout, P("a.iso"));
}

TEST_F(Oracles, NeroAsNrg2isoAndIatConvertIt) {
  if (!HaveTool("nrg2iso") || !HaveTool("iat"))
    GTEST_SKIP() << "nrg2iso or iat missing";
  // The common DAO image: Mode 1/2048, track 1's pregap stored (5.2).
  std::vector<uint8_t> nrg = Zeros(150, 2048);
  Append(&nrg, iso);
  const uint64_t end = nrg.size();
  Append(&nrg, NrgTrailer({{false, {{0x00, 2048, 0, 150 * 2048, end, -150, 0, 4}}}}, true, end));
  ASSERT_TRUE(WriteFile(P("n.nrg"), nrg));
  const DiscLayout layout = Open("n.nrg");
  ASSERT_TRUE(Shell("nrg2iso " + Quoted(P("n.nrg")) + " " + Quoted(P("n.iso"))));
  ExpectConverted(layout, P("n.iso"));
  ASSERT_TRUE(Shell("iat " + Quoted(P("n.nrg")) + " " + Quoted(P("i.iso"))));
  ExpectConverted(layout, P("i.iso"));

  // A TAO track of Mode 2 sectors without sync and header (2336 bytes,
  // Form 1), as Video CDs are written; nrg2iso does not read those.
  std::vector<uint8_t> tao = Mode2Sectors2336(iso);
  const uint64_t taoEnd = tao.size();
  Append(&tao, NrgTrailer({{true, {{0x03, 2336, 0, 0, taoEnd, 0, 0, 4}}}}, true, taoEnd));
  ASSERT_TRUE(WriteFile(P("t.nrg"), tao));
  const DiscLayout taoLayout = Open("t.nrg");
  ASSERT_TRUE(Shell("iat " + Quoted(P("t.nrg")) + " " + Quoted(P("t.iso"))));
  ExpectConverted(taoLayout, P("t.iso"));
}

// cd-info's track list: number, LSN of INDEX 01 and kind, then the
// lead-out (170).
struct Listed {
  unsigned number;
  long lsn;
  std::string type;
};

std::vector<Listed> CdInfoTracks(const std::string &option, const std::string &path, const std::string &out) {
  std::vector<Listed> tracks;
  if (std::system(("cd-info --no-header --no-device-info --no-analyze " + option + " " + Quoted(path) + " >" +
                   Quoted(out) + " 2>/dev/null")
                      .c_str()) != 0)
    return tracks;
  std::ifstream in(out);
  // "  2: 00:04:59  000209 audio  false ..."
  for (std::string s; std::getline(in, s);) {
    unsigned number, m, sec, f;
    long lsn;
    char type[16];
    if (std::sscanf(s.c_str(), " %u: %2u:%2u:%2u %ld %15s", &number, &m, &sec, &f, &lsn, type) == 6)
      tracks.push_back({number, lsn, type});
  }
  return tracks;
}

void ExpectListed(const DiscLayout &layout, const std::vector<Listed> &listed, bool kinds = true) {
  ASSERT_EQ(layout.tracks.size() + 1, listed.size());
  for (size_t i = 0; i < layout.tracks.size(); i++) {
    const Track &t = layout.tracks[i];
    SCOPED_TRACE("track " + std::to_string(t.number));
    EXPECT_EQ(t.number, listed[i].number);
    EXPECT_EQ(t.start + (long)t.pregap, listed[i].lsn);
    if (kinds) {
      EXPECT_EQ(t.kind == source::TrackKind::Audio ? "audio" : "data", listed[i].type);
    }
  }
  const Track &last = layout.tracks.back();
  EXPECT_EQ(170u, listed.back().number);
  EXPECT_EQ(last.start + (long)last.length + (long)last.postgap, listed.back().lsn);
}

TEST_F(Oracles, TrackListsAsCdInfoReadsThem) {
  if (!HaveTool("cd-info"))
    GTEST_SKIP() << "cd-info missing";
  // cd-info reads a cue of one FILE (not one of a FILE per track, and it
  // does not add PREGAP sectors): data and two audio tracks, the last with
  // its pregap stored (INDEX 00).
  std::vector<uint8_t> bin = RawSectors(iso, 0, 1);
  Append(&bin, AudioSectors(300, 5));
  ASSERT_TRUE(WriteFile(P("one.bin"), bin));
  ASSERT_TRUE(
      WriteText(P("one.cue"), CueText({{"one.bin"},
                                       {"", "BINARY", "AUDIO", {}, {{1, blocks}}},
                                       {"", "BINARY", "AUDIO", {}, {{0, blocks + 100}, {1, blocks + 150}}}})));
  ExpectListed(Open("one.cue"), CdInfoTracks("--cue-file", P("one.cue"), P("one.txt")));

  // Nero DAO, data then audio, every pregap stored. cd-info calls every
  // track of a DAO image data, whatever its mode: the kinds are not
  // compared.
  std::vector<uint8_t> nrg = Zeros(150, 2048);
  Append(&nrg, iso);
  const uint64_t audioAt = nrg.size();
  Append(&nrg, AudioSectors(300, 2));
  const uint64_t end = nrg.size();
  Append(
      &nrg,
      NrgTrailer({{false,
                   {{0x00, 2048, 0, 150 * 2048, audioAt, -150, 0, 4},
                    {0x07, 2352, audioAt, audioAt + 150 * kRaw, end, (int32_t)blocks, (int32_t)blocks + 150, 0}}}},
                 true, end));
  ASSERT_TRUE(WriteFile(P("n.nrg"), nrg));
  ExpectListed(Open("n.nrg"), CdInfoTracks("--nrg-file", P("n.nrg"), P("n.txt")), false);

  // Not Nero TAO images: cd-info puts 150 sectors before each track after
  // the first where the ETN chunk gives its start.

  // Not cdrdao .toc files: cd-info takes the time after a DATAFILE's
  // #offset for a start where cdrdao(1) says it is a length.
}

}  // namespace
