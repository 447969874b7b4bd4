// Control files and image sets, one table per format: good sets opened
// into the layout expected field by field, and each kind of bad input
// refused with its reason. The sets are built in memory from
// containers.md (tests/support/ContainerBuilders.h) and written to a
// fresh folder.
#include <gtest/gtest.h>

#include <filesystem>

// The tables name only the fields a case sets; the rest keep their
// defaults on purpose.
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"

#include "source/CdAddress.h"
#include "source/ContainerOpen.h"
#include "source/ContainerParsers.h"
#include "support/ContainerBuilders.h"
#include "support/TestPaths.h"

namespace {

using namespace container_test;
using source::ContainerResult;
using source::DiscLayout;
using source::SectorFormat;
using source::Track;
using source::TrackKind;

using Files = std::vector<std::pair<std::string, std::vector<uint8_t>>>;

// Copies the characters with no terminator added. Since the length comes from the std::string,
// zero bytes inside it survive, which the hand-made Nero chunk lengths further down depend on.
std::vector<uint8_t> Text(const std::string &s) { return std::vector<uint8_t>(s.begin(), s.end()); }
// Zero-filled data. The tables check sizes and addresses rather than contents, so a track file
// needs just the right byte count, for example Sized(100 * kRaw) for one hundred raw sectors.
std::vector<uint8_t> Sized(uint64_t bytes) { return std::vector<uint8_t>((size_t)bytes, 0); }
// The first argument is taken by value and grown here, so the caller's vector stays as it was and
// the calls can be nested inside a table.
std::vector<uint8_t> Cat(std::vector<uint8_t> a, const std::vector<uint8_t> &b) {
  Append(&a, b);
  return a;
}

// A track as expected; the fields a case does not name keep their defaults.
Track T(unsigned number, TrackKind kind, SectorFormat format, int32_t start, uint32_t length, uint64_t offset,
        uint32_t stride, unsigned file = 0) {
  // In every expected layout start is the address of the first sector stored in the file, with any
  // stored pregap counted into start and length. A pregap that is not stored lies before start and
  // appears in unstoredPregap instead.
  Track t;
  t.number = number;
  t.kind = kind;
  t.format = format;
  t.start = start;
  t.length = length;
  t.offset = offset;
  t.stride = stride;
  t.file = file;
  // Audio expects control 0 and any other kind 4. A case whose control file sets something else,
  // such as the Nero audio tracks with 2, has to override it through With.
  t.control = kind == TrackKind::Audio ? 0 : 4;
  return t;
}
// Changes a copy and returns it, so a table row can start from Data1 or Audio and name just the
// fields that differ. The change is any callable taking a Track reference.
template <typename F>
Track With(Track t, F change) {
  change(t);
  return t;
}
// Stride is 2352 as well as the format, so sectors lie back to back. Sectors with interleaved
// subchannel need a wider stride, set separately.
Track Data1(unsigned n, int32_t start, uint32_t length, uint64_t offset = 0, unsigned file = 0) {
  return T(n, TrackKind::Mode1, SectorFormat::Raw2352, start, length, offset, 2352, file);
}
Track Audio(unsigned n, int32_t start, uint32_t length, uint64_t offset = 0, unsigned file = 0) {
  return T(n, TrackKind::Audio, SectorFormat::Audio2352, start, length, offset, 2352, file);
}

// The tables fill this by position, so the field order matters. A row that ends after a non-empty
// refusal is a bad-input case, for which opened, tracks and dvd are not compared. An empty refusal
// means the set must open and match all of them.
struct SetCase {
  const char *name;
  Files files;
  std::string open;                 // the file opened
  std::string refusal;              // set: refused with this in the reason
  std::vector<std::string> opened;  // the set's files, by name
  std::vector<Track> tracks;
  bool dvd = false;
};

// Uses EXPECT throughout, so one run reports every field that differs and not just the first. The
// enums are cast to int so that a failure prints a number.
void ExpectTrack(const Track &want, const Track &got) {
  EXPECT_EQ(want.number, got.number);
  EXPECT_EQ(want.session, got.session);
  EXPECT_EQ((int)want.kind, (int)got.kind);
  EXPECT_EQ((int)want.format, (int)got.format);
  EXPECT_EQ(want.byteSwapped, got.byteSwapped);
  EXPECT_EQ(want.start, got.start);
  EXPECT_EQ(want.length, got.length);
  EXPECT_EQ(want.pregap, got.pregap);
  EXPECT_EQ(want.file, got.file);
  EXPECT_EQ(want.offset, got.offset);
  EXPECT_EQ(want.stride, got.stride);
  EXPECT_EQ(want.subchannel, got.subchannel);
  EXPECT_EQ(want.unstoredPregap, got.unstoredPregap);
  EXPECT_EQ(want.postgap, got.postgap);
  EXPECT_EQ(want.control, got.control);
  EXPECT_EQ(want.subchannelFile, got.subchannelFile);
  EXPECT_EQ(want.subchannelOffset, got.subchannelOffset);
}

// Writes each case into its own temporary folder, opens the named file and compares the outcome. A
// failing ASSERT returns from this function, so the later rows of the same table do not run; a
// failing EXPECT lets them go on.
void RunCases(const std::string &container, const std::vector<SetCase> &cases) {
  for (const SetCase &c : cases) {
    SCOPED_TRACE(c.name);
    const std::string dir = MakeTempDir("containers");
    for (const auto &f : c.files) {
      // The names are UTF-8, and u8path keeps them so on platforms whose narrow paths use another
      // encoding. The accented .mdf name in the Alcohol table needs this.
      const std::filesystem::path p = std::filesystem::u8path(dir + "/" + f.first);
      // A file name may hold a sub-folder, as in "sub dir/Track 02.bin", and the write would fail
      // without it.
      std::filesystem::create_directories(p.parent_path());
      ASSERT_TRUE(WriteFile(p.u8string(), f.second));
    }
    // Fresh for each case, so the check that a refusal leaves no tracks sees what this one call
    // did and nothing from the case before.
    DiscLayout layout;
    std::string reason;
    const ContainerResult r = source::OpenContainer(dir + "/" + c.open, &layout, &reason);
    if (!c.refusal.empty()) {
      EXPECT_EQ(ContainerResult::Refused, r);
      // The wanted text is a part of the reason, so a row can quote the telling words without the
      // file name before them. The reason must also stay on one line.
      EXPECT_NE(std::string::npos, reason.find(c.refusal)) << reason;
      EXPECT_EQ(std::string::npos, reason.find('\n')) << reason;
      EXPECT_TRUE(layout.tracks.empty());
    } else {
      ASSERT_EQ(ContainerResult::Opened, r) << reason;
      EXPECT_EQ(container, layout.container);
      EXPECT_EQ(c.dvd, layout.dvd);
      std::vector<std::string> names;
      for (const std::string &f : layout.files)
        names.push_back(std::filesystem::u8path(f).filename().u8string());
      // Folders are stripped before comparing, so a file in a sub-folder is expected by its bare
      // name. The order counts: the tracks refer to these files by position, the first being 0.
      EXPECT_EQ(c.opened, names);
      // Must be an ASSERT, because the loop below indexes both lists by the expected count.
      ASSERT_EQ(c.tracks.size(), layout.tracks.size());
      for (size_t i = 0; i < c.tracks.size(); i++) {
        SCOPED_TRACE("track " + std::to_string(i + 1));
        ExpectTrack(c.tracks[i], layout.tracks[i]);
      }
    }
    std::error_code ignored;
    std::filesystem::remove_all(dir, ignored);
  }
}

const uint32_t kRaw = 2352;

// ---------------------------------------------------------------- cue

std::vector<SetCase> CueCases() {
  std::vector<SetCase> cases;
  // Only the file is named, and the expected track shows what the builder's defaults give: raw
  // Mode 1 from frame 0. The sheet holds no length; 100 comes from the file size, 235200 / 2352.
  cases.push_back({"one FILE, one raw Mode 1 track",
                   {{"disc.cue", Text(CueText({{"disc.bin"}}))}, {"disc.bin", Sized(100 * kRaw)}},
                   "disc.cue",
                   "",
                   {"disc.bin"},
                   {Data1(1, 0, 100)}});
  {
    // One FILE: PREGAP not stored, INDEX 00 stored, POSTGAP after (2.3).
    CueTrack t1{"disc.bin", "BINARY", "MODE2/2352"};
    // INDEX 01 is at file frame 100 and 150 frames of PREGAP are not in the file. Track 1 ends at
    // 100, so this track starts at 100 + 150 = 250, while its bytes still begin at 100 * 2352. Its
    // length is 200 - 100, up to the next track's INDEX 00.
    CueTrack t2{"", "BINARY", "AUDIO", {}, {{1, 100}}, 150};
    // Stored from frame 200 with the music at 250, giving a pregap of 50 inside the track. It
    // starts at 250 + 100 = 350 and runs to the end of the file, 400 - 200 = 200 sectors. The 75
    // of POSTGAP are reported apart and do not lengthen it.
    CueTrack t3{"", "BINARY", "AUDIO", {}, {{0, 200}, {1, 250}}, 0, 75};
    cases.push_back({"one FILE: data, audio after a PREGAP, audio with INDEX 00 and POSTGAP",
                     {{"disc.cue", Text(CueText({t1, t2, t3}))}, {"disc.bin", Sized(400 * kRaw)}},
                     "disc.cue",
                     "",
                     {"disc.bin"},
                     {T(1, TrackKind::Mode2, SectorFormat::Raw2352, 0, 100, 0, kRaw),
                      With(Audio(2, 250, 100, 100 * kRaw), [](Track &t) { t.unstoredPregap = 150; }),
                      With(Audio(3, 350, 200, 200 * kRaw), [](Track &t) {
                        t.pregap = 50;
                        t.postgap = 75;
                      })}});
  }
  {
    // A FILE per track, names with blanks, a sub-folder, MOTOROLA audio,
    // and track 1's stored pregap from LBA -150.
    CueTrack t1{"Game (Track 1).bin", "BINARY", "MODE1/2352", {}, {{0, 0}, {1, 150}}};
    // MOTOROLA means big-endian samples, expected as byteSwapped. Addresses run on from file to
    // file while offsets start again at 0: track 1 covers -150 to 199, this one 200 to 499, and
    // the cooked track starts at 500.
    CueTrack t2{"sub dir/Track 02.bin", "MOTOROLA", "AUDIO", {}, {{0, 0}, {1, 150}}};
    CueTrack t3{"t3.iso", "BINARY", "MODE1/2048"};
    cases.push_back({"a FILE per track",
                     {{"Game.cue", Text(CueText({t1, t2, t3}))},
                      {"Game (Track 1).bin", Sized(350 * kRaw)},
                      {"sub dir/Track 02.bin", Sized(300 * kRaw)},
                      {"t3.iso", Sized(50 * 2048)}},
                     "Game.cue",
                     "",
                     {"Game (Track 1).bin", "Track 02.bin", "t3.iso"},
                     {With(Data1(1, -150, 350), [](Track &t) { t.pregap = 150; }),
                      With(Audio(2, 200, 300, 0, 1),
                           [](Track &t) {
                             t.pregap = 150;
                             t.byteSwapped = true;
                           }),
                      T(3, TrackKind::Mode1, SectorFormat::Cooked2048, 500, 50, 0, 2048, 2)}});
  }
  {
    // REM SESSION with the gap named (2.4): lead-out + lead-in + pregap.
    CueTrack t1{"a.bin", "BINARY", "MODE1/2352", {"SESSION 01"}};
    // The times are minutes, seconds and frames at 75 frames a second. 01:30:00 is 6750, 01:00:00
    // is 4500 and 00:02:00 is 150, so session 2 starts at 100 + 11400 = 11500, after the unstored
    // pregap.
    CueTrack t2{"b.bin",
                "BINARY",
                "MODE1/2352",
                {"LEAD-OUT 01:30:00", "SESSION 02", "LEAD-IN 01:00:00", "PREGAP 00:02:00"}};
    cases.push_back(
        {"two sessions, gap named",
         {{"a.cue", Text(CueText({t1, t2}))}, {"a.bin", Sized(100 * kRaw)}, {"b.bin", Sized(50 * kRaw)}},
         "a.cue",
         "",
         {"a.bin", "b.bin"},
         {Data1(1, 0, 100), With(Data1(2, 100 + 6750 + 4500 + 150, 50, 0, 1), [](Track &t) {
            t.session = 2;
            t.unstoredPregap = 150;
          })}});
    // Without the REM values: 11400 after session 1, 6900 after later ones.
    CueTrack s1{"a.bin", "BINARY", "MODE1/2352", {"SESSION 01"}};
    // Here the sheet gives session numbers alone. Session 1 ends at 100, so session 2 starts at
    // 11500 and ends at 11550; session 3 starts 6900 later, at 18450. The last 150 frames of each
    // gap are reported as unstored pregap.
    CueTrack s2{"b.bin", "BINARY", "MODE1/2352", {"SESSION 02"}};
    CueTrack s3{"c.bin", "BINARY", "AUDIO", {"SESSION 03"}};
    cases.push_back({"three sessions, default gaps",
                     {{"a.cue", Text(CueText({s1, s2, s3}))},
                      {"a.bin", Sized(100 * kRaw)},
                      {"b.bin", Sized(50 * kRaw)},
                      {"c.bin", Sized(10 * kRaw)}},
                     "a.cue",
                     "",
                     {"a.bin", "b.bin", "c.bin"},
                     {Data1(1, 0, 100),
                      With(Data1(2, 11500, 50, 0, 1),
                           [](Track &t) {
                             t.session = 2;
                             t.unstoredPregap = 150;
                           }),
                      With(Audio(3, 11550 + 6900, 10, 0, 2), [](Track &t) {
                        t.session = 3;
                        t.unstoredPregap = 150;
                      })}});
  }
  // The sheet's folder does not exist here and its letter case differs from the file's. The set
  // must still open, with the file listed under the name it has on disk. The one-digit TRACK and
  // INDEX numbers must be taken too.
  cases.push_back({"another machine's path, another case",
                   {{"x.cue", Text("FILE \"C:\\rips\\DATA.BIN\" BINARY\nTRACK 1 MODE1/2352\nINDEX 1 00:00:00\n")},
                    {"data.bin", Sized(20 * kRaw)}},
                   "x.cue",
                   "",
                   {"data.bin"},
                   {Data1(1, 0, 20)}});
  // A CDG sector is 2352 bytes of audio followed by 96 of subchannel, so 10 * 2448 bytes must come
  // out as 10 sectors with a stride of 2448. Dividing by 2352 would give a wrong length and wrong
  // offsets.
  cases.push_back(
      {"CD-i and CD+G modes, which libcue does not know",
       {{"x.cue", Text(CueText({{"x.bin", "BINARY", "CDI/2352"}, {"g.bin", "BINARY", "CDG"}}))},
        {"x.bin", Sized(30 * kRaw)},
        {"g.bin", Sized(10 * 2448)}},
       "x.cue",
       "",
       {"x.bin", "g.bin"},
       {T(1, TrackKind::Mode2, SectorFormat::Raw2352, 0, 30, 0, kRaw), With(Audio(2, 30, 10, 0, 1), [](Track &t) {
          t.stride = 2448;
          t.subchannel = 96;
        })}});

  // WAVE: times count frames after the header, wherever the data chunk
  // lies (here at 58); samples stay little-endian.
  const uint64_t wavData = 58;
  // The samples fill 100 sectors and 1000 bytes more; the partial sector is not counted, so track
  // 3 runs from frame 40 to 100 and has 60 sectors. Its offset is 58 + 40 * 2352 = 94138, its
  // start 20 + 40 = 60, and its pregap 50 - 40 = 10.
  cases.push_back(
      {"audio in a WAVE file",
       {{"w.cue",
         Text(CueText({{"w.bin"}, {"w.wav", "WAVE", "AUDIO"}, {"", "WAVE", "AUDIO", {}, {{0, 40}, {1, 50}}}}))},
        {"w.bin", Sized(20 * kRaw)},
        {"w.wav", WaveFile(Sized(100 * kRaw + 1000))}},
       "w.cue",
       "",
       {"w.bin", "w.wav"},
       {Data1(1, 0, 20), Audio(2, 20, 40, wavData, 1),
        With(Audio(3, 60, 60, wavData + 40 * kRaw, 1), [](Track &t) { t.pregap = 10; })}});

  // Bad input.
  auto bad = [&](const char *name, const std::string &cue, Files data, const char *reason) {
    // The file list is a copy, so adding the sheet here leaves the shared oneBin untouched for the
    // next row. Each bad sheet gets the same name, which lets a reason refer to it.
    data.push_back({"bad.cue", Text(cue)});
    cases.push_back({name, data, "bad.cue", reason});
  };
  // Large enough for the sheets that are wrong in themselves, so they are refused for their own
  // mistake and not because the data ran out.
  const Files oneBin = {{"d.bin", Sized(200 * kRaw)}};
  bad("a missing file", CueText({{"gone.bin"}}), {}, "\"gone.bin\", which is missing");
  // Track 2 begins at frame 300 of a file that has 200, so it has no sectors at all.
  bad("a file shorter than its tracks", CueText({{"d.bin"}, {"", "BINARY", "MODE1/2352", {}, {{1, 300}}}}), oneBin,
      "too short for track 2");
  // Seconds go up to 59 and frames up to 74. A value outside must be refused rather than carried
  // over, although 00:60:00 could be read as one minute.
  bad("seconds beyond 59", "FILE d.bin BINARY\nTRACK 01 MODE1/2352\nINDEX 01 00:60:00\n", oneBin,
      "not a time up to 99:59:74");
  bad("minutes beyond 99", "FILE d.bin BINARY\nTRACK 01 MODE1/2352\nINDEX 01 100:00:00\n", oneBin,
      "not a time up to 99:59:74");
  bad("tracks out of order",
      CueText({{"d.bin", "BINARY", "MODE1/2352", {}, {{1, 100}}}, {"", "BINARY", "AUDIO", {}, {{1, 50}}}}), oneBin,
      "track 2 starts before track 1");
  bad("INDEX 00 after INDEX 01", CueText({{"d.bin"}, {"", "BINARY", "AUDIO", {}, {{1, 60}, {0, 80}}}}), oneBin,
      "INDEX 00 after INDEX 01");
  bad("a track without INDEX 01", CueText({{"d.bin"}, {"", "BINARY", "AUDIO", {}, {{0, 80}}}}), oneBin,
      "track 2 has no INDEX 01");
  // Both tracks claim d.bin from its first byte. Naming one file twice would otherwise place the
  // same sectors at two disc addresses.
  bad("two FILEs serving the same bytes", CueText({{"d.bin"}, {"d.bin"}}), oneBin, "overlap in d.bin");
  // The second FILE is followed by an INDEX with no TRACK between, so the index would belong to
  // track 1, whose data began in d.bin. The reason gives the line, counted from 1.
  bad("a track across two files",
      "FILE d.bin BINARY\nTRACK 01 MODE1/2352\nINDEX 01 00:00:00\nFILE e.bin BINARY\nINDEX 02 00:00:00\n", oneBin,
      "line 5: INDEX after a FILE, before its TRACK");
  bad("an ISRC without its code", "FILE d.bin BINARY\nTRACK 01 MODE1/2352\nISRC\nINDEX 01 00:00:00\n", oneBin,
      "line 3: ISRC is malformed");
  bad("a stray quote",
      "REM COMMENT \"a \"b\" c\"\nFILE \"d.bin\"x\" BINARY\nTRACK 01 MODE1/2352\nINDEX 01 00:00:00\n", oneBin,
      "line 2: a stray quote");
  bad("an unknown command", "FILE d.bin BINARY\nTRACK 01 MODE1/2352\nBOGUS 1\nINDEX 01 00:00:00\n", oneBin,
      "unknown command BOGUS");
  bad("an unknown mode", "FILE d.bin BINARY\nTRACK 01 MODE3/2352\nINDEX 01 00:00:00\n", oneBin,
      "unknown track mode");
  bad("encoded audio", "FILE d.aiff AIFF\nTRACK 01 AUDIO\nINDEX 01 00:00:00\n", oneBin,
      "AIFF (encoded audio) is not read");
  // The header states 48000 Hz. Sectors of CD audio assume 44.1 kHz stereo at 16 bits, so other
  // audio cannot be mapped to sectors.
  bad("a WAVE file not of CD audio", CueText({{"d.wav", "WAVE", "AUDIO"}}),
      {{"d.wav", WaveFile(Sized(kRaw), 48000)}}, "d.wav: not 16-bit stereo PCM at 44.1 kHz");
  bad("a WAVE file that is not one", CueText({{"d.bin", "WAVE", "AUDIO"}}), oneBin, "d.bin: not a RIFF WAVE file");
  bad("a data track in a WAVE file", CueText({{"d.wav", "WAVE"}}), {{"d.wav", WaveFile(Sized(kRaw))}},
      "a data track in a WAVE file");
  // Session numbers may not fall: the sheet goes from 2 back to 1. The second REM comes after the
  // last track and is still checked.
  bad("sessions going back",
      "REM SESSION 02\nFILE d.bin BINARY\nTRACK 01 MODE1/2352\nINDEX 01 00:00:00\nREM SESSION 01\n", oneBin,
      "out of order");
  {
    // Only the first track names a file and the rest go on in it, at frames 0 to 99. The indexes
    // rise and fit the 200 sectors of d.bin, which leaves the count as the one thing wrong.
    std::vector<CueTrack> many(100, CueTrack{"", "BINARY", "AUDIO"});
    many[0].file = "d.bin";
    for (size_t i = 0; i < many.size(); i++)
      many[i].indexes = {{1, (uint32_t)i}};
    bad("a hundred tracks", CueText(many), oneBin, "more than 99 tracks");
  }
  // 2 << 20 is 2097152 bytes of blanks. The size alone must refuse it, before the lack of tracks
  // is noticed.
  bad("a sheet of two megabytes", std::string(2 << 20, ' '), oneBin, "more than any control file holds");
  bad("no tracks", "REM nothing\n", oneBin, "no tracks");
  return cases;
}

TEST(Containers, CueSheets) {
  // This condition is the reverse of the one in the next test, so in any build one of the two runs
  // and the other is skipped.
  if (!source::CueSheetsRead())
    GTEST_SKIP() << "a build without libcue";
  RunCases("cue", CueCases());
}

// Without libcue (the Windows build) a sheet is refused, saying so, and
// the .bin beside it opens on its own.
TEST(Containers, CueSheetsWithoutLibcueSaySo) {
  if (source::CueSheetsRead())
    GTEST_SKIP() << "a build with libcue";
  const std::string dir = MakeTempDir("nolibcue");
  ASSERT_TRUE(WriteText(dir + "/d.cue", CueText({{"d.bin"}})));
  ASSERT_TRUE(WriteFile(dir + "/d.bin", Sized(10 * kRaw)));
  DiscLayout layout;
  std::string reason;
  EXPECT_EQ(ContainerResult::Refused, source::OpenContainer(dir + "/d.cue", &layout, &reason));
  // Compared whole, unlike the table cases: the file's name, the format, then the reason.
  EXPECT_EQ("d.cue: cue sheet: not read by this build (it has no libcue)", reason);
  // The sheet beside it cannot be read in this build, and that must not stop the .bin from being
  // used as a bare image.
  EXPECT_EQ(ContainerResult::NotContainer, source::OpenContainer(dir + "/d.bin", &layout, &reason));
  std::error_code ignored;
  std::filesystem::remove_all(dir, ignored);
}

// ---------------------------------------------------------------- CloneCD

std::vector<SetCase> CcdCases() {
  std::vector<SetCase> cases;
  // The expected tracks show how a row is read: session, track number, control, address of INDEX
  // 1, mode (0 for audio), and then the INDEX 0 and INDEX 1 values. The second list holds one
  // lead-out address for each session, which ends its last track.
  const CcdDisc one{{{1, 1, 4, 0, 1, 0, 0}}, {100}};
  cases.push_back({"one Mode 1 track",
                   {{"d.ccd", Text(CcdText(one))}, {"d.img", Sized(100 * kRaw)}},
                   "d.ccd",
                   "",
                   {"d.img"},
                   {Data1(1, 0, 100)}});
  // Two sessions (3.3): the gap between them is not in the .img; the
  // stored pregaps (INDEX 1 - INDEX 0) are.
  const CcdDisc twoSessions{
      {{1, 1, 4, 0, 1, 0, 0}, {1, 2, 0, 200, 0, 100, 200}, {2, 3, 4, 300 + 11250 + 150, 2, 0, 150}},
      {300, 300 + 11250 + 150 + 100}};
  // A .sub has 96 bytes for each sector of the .img, in the same order, so a track's place in it
  // follows from its sector in the .img and not from its disc address. Track 3 is at sector 300,
  // hence byte 28800.
  auto sub = [](Track t, uint64_t sector) {
    t.subchannelFile = 1;
    t.subchannelOffset = sector * 96;
    return t;
  };
  // Track 2 has INDEX 1 at 200 and a stored pregap of 100, so it starts at 100 and runs to the
  // lead-out at 300. Track 3 starts at 11700 - 150 = 11550 and ends at 11800, 250 sectors. The
  // .img holds 100 + 200 + 250 = 550, so track 3 is at sector 300 of it.
  cases.push_back(
      {"two sessions with audio, a .sub beside",
       {{"d.ccd", Text(CcdText(twoSessions))}, {"d.img", Sized(550 * kRaw)}, {"d.sub", Sized(550 * 96)}},
       "d.ccd",
       "",
       {"d.img", "d.sub"},
       {sub(Data1(1, 0, 100), 0), sub(With(Audio(2, 100, 200, 100 * kRaw), [](Track &t) { t.pregap = 100; }), 100),
        sub(With(T(3, TrackKind::Mode2, SectorFormat::Raw2352, 300 + 11250, 250, 300 * kRaw, kRaw),
                 [](Track &t) {
                   t.session = 2;
                   t.pregap = 150;
                 }),
            300)}});
  // The indexes are 150 apart, yet the .img has just the 100 sectors from address 0 to the
  // lead-out. Taking the difference as a stored pregap, which is right for track 3 above, would
  // shift every sector here.
  cases.push_back({"track 1's pregap is not in the .img",
                   {{"d.ccd", Text(CcdText({{{1, 1, 4, 0, 1, 0, 150}}, {100}}))}, {"d.img", Sized(100 * kRaw)}},
                   "d.ccd",
                   "",
                   {"d.img"},
                   {Data1(1, 0, 100)}});
  // The .sub covers 10 of 100 sectors. The set still opens and lists the file, but the track keeps
  // its default subchannel fields, so nothing reads past the end of it.
  cases.push_back({"a .sub too short is left out",
                   {{"d.ccd", Text(CcdText(one))}, {"d.img", Sized(100 * kRaw)}, {"d.sub", Sized(10 * 96)}},
                   "d.ccd",
                   "",
                   {"d.img", "d.sub"},
                   {Data1(1, 0, 100)}});

  // The .ccd does not name its .img; that is found by the stem, so the data for these rows has to
  // be called bad.img.
  auto bad = [&](const char *name, const std::string &ccd, Files data, const char *reason) {
    data.push_back({"bad.ccd", Text(ccd)});
    cases.push_back({name, data, "bad.ccd", reason});
  };
  const Files img = {{"bad.img", Sized(100 * kRaw)}};
  bad("no .img", CcdText(one), {}, "no bad.img beside it");
  bad("a short .img", CcdText(one), {{"bad.img", Sized(99 * kRaw)}}, "which is shorter");
  // The third value replaces the count written to the file, while the entries stay those of the
  // good disc.
  bad("TocEntries not the entries", CcdText({one.tracks, one.leadOuts, 9}), img, "TocEntries says 9");
  // One minute is 60 * 75 = 4500 frames, so 100 * 4500 is the first address with a three-digit
  // minute.
  bad("a minute beyond 99", CcdText({{{1, 1, 4, 100 * 4500, 1, 0, 0}}, {100 * 4500 + 10}}), img,
      "beyond 99:59:74");
  {
    std::string text = CcdText(one);
    // The [TRACK after it picks out the last entry before the track sections, which here is track
    // 1's at address 0. The new text has the same length, so the rest keeps its place. If the
    // builder's layout changed and nothing matched, replace would throw and end the test.
    const size_t at = text.find("PLBA=0\r\n[TRACK");
    text.replace(at, 6, "PLBA=7");
    bad("a PLBA that is not its MSF", text, img, "PLBA 7 is not its PMin, PSec and PFrame");
  }
  bad("a lead-out before its track", CcdText({{{1, 1, 4, 50, 1, 0, 0}}, {20}}), img, "out of order");
  bad("no [CloneCD] section", "[Disc]\nTocEntries=0\n", img, "no [CloneCD] section");
  {
    // The loop includes 1000, which makes 1001 entries, one more than the limit.
    std::string many = "[CloneCD]\nVersion=3\n";
    for (int i = 0; i <= 1000; i++)
      many += "[Entry " + std::to_string(i) + "]\nSession=1\n";
    bad("a thousand and one entries", many, img, "more than 1000 TOC entries");
  }
  return cases;
}

TEST(Containers, CloneCd) { RunCases("ccd", CcdCases()); }

// ---------------------------------------------------------------- Alcohol

std::vector<SetCase> MdsCases() {
  std::vector<SetCase> cases;
  MdsDisc one;
  // Read against the expected tracks, a row gives session, number, mode byte, sector size, whether
  // subchannel is present, control, address, offset in the .mdf, pregap and length.
  one.tracks = {{1, 1, 0xAA, 2352, false, 4, 0, 0, 150, 100}};
  // The 150 pregap sectors are stated in the descriptor but have no bytes in the .mdf, so they are
  // expected as unstored and move neither start nor offset.
  auto withPregap = [](Track t, uint32_t p) {
    t.unstoredPregap = p;
    return t;
  };
  cases.push_back({"one Mode 1 track",
                   {{"d.mds", MdsBytes(one)}, {"d.mdf", Sized(100 * kRaw)}},
                   "d.mds",
                   "",
                   {"d.mdf"},
                   {withPregap(Data1(1, 0, 100), 150)}});
  MdsDisc mixed;
  // Track 2's address is 250, since its unstored pregap fills 100 to 249, while its data follows
  // track 1 directly at sector 100 of the .mdf. Address and offset have to be kept apart.
  mixed.tracks = {{1, 1, 0xAA, 2352, false, 4, 0, 0, 150, 100},
                  {1, 2, 0xA9, 2352, false, 0, 250, 100 * kRaw, 150, 50}};
  // The stem differs from the descriptor's and no d.mdf exists, so the set opens only if the name
  // inside the descriptor is used.
  mixed.mdfName = "other name.mdf";
  cases.push_back({"data and audio, a named .mdf",
                   {{"d.mds", MdsBytes(mixed)}, {"other name.mdf", Sized(150 * kRaw)}},
                   "d.mds",
                   "",
                   {"other name.mdf"},
                   {withPregap(Data1(1, 0, 100), 150), withPregap(Audio(2, 250, 50, 100 * kRaw), 150)}});
  // Two sessions: the gap between them is in the addresses, not the .mdf.
  MdsDisc two;
  // A session is given by its start and end. The second begins with its pregap at 11250, and its
  // track runs from 11400 to 11450, stored right behind session 1 at sector 100.
  two.sessions = {{-150, 100}, {11400 - 150, 11450}};
  two.tracks = {{1, 1, 0xAA, 2352, false, 4, 0, 0, 150, 100},
                {2, 2, 0xAB, 2352, false, 4, 11400, 100 * kRaw, 150, 50}};
  cases.push_back({"two sessions",
                   {{"d.mds", MdsBytes(two)}, {"d.mdf", Sized(150 * kRaw)}},
                   "d.mds",
                   "",
                   {"d.mdf"},
                   {withPregap(Data1(1, 0, 100), 150),
                    With(T(2, TrackKind::Mode2, SectorFormat::Raw2352, 11400, 50, 100 * kRaw, kRaw), [](Track &t) {
                      t.session = 2;
                      t.unstoredPregap = 150;
                    })}});
  MdsDisc wide = one;
  wide.mdfName = "Disque \xC3\xA9t\xC3\xA9.mdf";
  // The builder takes the name as UTF-8 and stores it in UTF-16. The opened set must list it in
  // UTF-8 again, the accented letter as the bytes C3 A9.
  wide.wideName = true;
  cases.push_back({"a UTF-16 file name",
                   {{"d.mds", MdsBytes(wide)}, {"Disque \xC3\xA9t\xC3\xA9.mdf", Sized(100 * kRaw)}},
                   "d.mds",
                   "",
                   {"Disque \xC3\xA9t\xC3\xA9.mdf"},
                   {withPregap(Data1(1, 0, 100), 150)}});
  MdsDisc sub;
  // Here the 96 bytes of subchannel follow each sector inside the .mdf, so the stride grows to
  // 2448. There is no second file, and subchannelFile and subchannelOffset keep their defaults.
  sub.tracks = {{1, 1, 0xEC, 2448, true, 4, 0, 0, 0, 40}};
  cases.push_back({"sectors with subchannel",
                   {{"d.mds", MdsBytes(sub)}, {"d.mdf", Sized(40 * 2448)}},
                   "d.mds",
                   "",
                   {"d.mdf"},
                   {With(T(1, TrackKind::Mode2Form1, SectorFormat::Raw2352, 0, 40, 0, 2448),
                         [](Track &t) { t.subchannel = 96; })}});
  MdsDisc dvd;
  dvd.medium = 0x10;
  dvd.sessions = {{0, 0}};
  // The session and the track both state no length, so the expected 300 sectors come from the size
  // of the .mdf, 614400 / 2048.
  dvd.tracks = {{1, 1, 0x02, 2048, false, 4, 0, 0, 0, 0}};
  cases.push_back({"a DVD",
                   {{"d.mds", MdsBytes(dvd)}, {"d.mdf", Sized(300 * 2048)}},
                   "d.mds",
                   "",
                   {"d.mdf"},
                   {T(1, TrackKind::Mode1, SectorFormat::Cooked2048, 0, 300, 0, 2048)},
                   true});

  auto bad = [&](const char *name, std::vector<uint8_t> mds, Files data, const char *reason) {
    data.push_back({"bad.mds", mds});
    cases.push_back({name, data, "bad.mds", reason});
  };
  const Files mdf = {{"bad.mdf", Sized(100 * kRaw)}};
  const std::vector<uint8_t> good = MdsBytes(one);
  // Overwrites bytes in a copy of the good descriptor and leaves its length alone, so each row has
  // one thing wrong. The bytes must fit: writing past the end would run outside the vector.
  auto patched = [&](size_t at, std::vector<uint8_t> bytes) {
    std::vector<uint8_t> b = good;
    std::copy(bytes.begin(), bytes.end(), b.begin() + (long)at);
    return b;
  };
  bad("no .mdf", good, {}, "no bad.mdf beside it");
  bad("a short .mdf", good, {{"bad.mdf", Sized(50 * kRaw)}}, "which is shorter");
  bad("a truncated header", std::vector<uint8_t>(good.begin(), good.begin() + 40), mdf, "shorter than its header");
  // The session count is two bytes, low byte first. The next row's E8 03 is 0x03E8, or 1000.
  bad("no sessions", patched(0x14, {0, 0}), mdf, "0 sessions");
  bad("a thousand sessions", patched(0x14, {0xE8, 0x03}), mdf, "1000 sessions");
  // A four-byte offset, low byte first, so this is 0x01000000, far past the end of a small
  // descriptor.
  bad("sessions outside the file", patched(0x50, {0, 0, 0, 1}), mdf, "session block 1 lies outside");
  bad("track blocks outside the file", patched(0x58 + 0x14, {0xFF, 0xFF, 0, 0}), mdf, "lies outside the file");
  // Track 1's block is the fourth of its session: 0x70 + 3 * 0x50.
  const size_t block = 0x70 + 3 * 0x50;
  // The block starts at 0x160, and its offsets are patched to 0x00FFFFFF. They must be checked
  // against the file size before they are followed.
  bad("an extra block outside the file", patched(block + 0x0C, {0xFF, 0xFF, 0xFF, 0}), mdf,
      "extra block lies outside");
  bad("a footer outside the file", patched(block + 0x34, {0xFF, 0xFF, 0xFF, 0}), mdf, "file name lies outside");
  bad("split .mdf files", patched(block + 0x30, {3}), mdf, "split .mdf files (3)");
  bad("a minute beyond 99", patched(block + 0x09, {100}), mdf, "beyond 99:59:74");
  // 00 09 is 0x0900, or 2304, which does not go with the track's mode.
  bad("a sector size for no mode", patched(block + 0x10, {0x00, 0x09}), mdf, "sectors of 2304 bytes");
  bad("a version 2 descriptor", patched(0x10, {2}), mdf, "MDS v2 (.mdx): not read");
  return cases;
}

TEST(Containers, Alcohol) { RunCases("mds", MdsCases()); }

// ---------------------------------------------------------------- Nero

std::vector<uint8_t> Nrg(std::vector<uint8_t> sectors, const std::vector<NrgSession> &sessions, bool v2,
                         bool cues = false, bool sinf = true) {
  // Taken before the vector grows, because the trailer has to know at which byte of the finished
  // file it begins.
  const uint64_t at = sectors.size();
  Append(&sectors, NrgTrailer(sessions, v2, at, cues, sinf));
  return sectors;
}

std::vector<SetCase> NrgCases() {
  std::vector<SetCase> cases;
  // Mode 1/2048 DAO, track 1's pregap stored from LBA -150 (5.2).
  const NrgSession dao{false, {{0x00, 2048, 0, 150 * 2048, 250 * 2048, -150, 0}}};
  // The track has its index 0 at byte 0, its index 1 at 150 * 2048 and its end at 250 * 2048, with
  // the addresses -150 and 0. The pregap is in the file, so the track starts at -150 with all 250
  // sectors.
  cases.push_back({"DAO v2, Mode 1/2048",
                   {{"d.nrg", Nrg(Sized(250 * 2048), {dao}, true)}},
                   "d.nrg",
                   "",
                   {"d.nrg"},
                   {With(T(1, TrackKind::Mode1, SectorFormat::Cooked2048, -150, 250, 0, 2048),
                         [](Track &t) { t.pregap = 150; })}});
  // p1.nrg's shape: two audio tracks, a 300-sector pregap on track 1.
  const NrgSession audio{false,
                         {{0x07, 2352, 0, 300 * kRaw, 375 * kRaw, -150, 150, 2},
                          {0x07, 2352, 375 * kRaw, 450 * kRaw, 452 * kRaw, 225, 300, 2}}};
  // Track 1 stores 300 sectors of pregap and 75 of music, from -150 up to 225. Track 2 begins
  // there with 75 of pregap and 2 of music, 77 sectors in all. Both have control 2 in the chunks,
  // which replaces Audio's 0.
  auto audioTrack = [](unsigned n, int32_t start, uint32_t length, uint64_t offset, uint32_t pregap) {
    return With(Audio(n, start, length, offset), [&](Track &t) {
      t.pregap = pregap;
      t.control = 2;
    });
  };
  cases.push_back({"DAO v2, two audio tracks",
                   {{"p.nrg", Nrg(Sized(452 * kRaw), {audio}, true)}},
                   "p.nrg",
                   "",
                   {"p.nrg"},
                   {audioTrack(1, -150, 375, 0, 300), audioTrack(2, 225, 77, 375 * kRaw, 75)}});
  // The older chunks write addresses in another form and offsets in fewer bytes, yet the tracks
  // must come out the same as from version 2.
  cases.push_back({"DAO v1 with BCD addresses",
                   {{"p.nrg", Nrg(Sized(452 * kRaw), {audio}, false, true)}},
                   "p.nrg",
                   "",
                   {"p.nrg"},
                   {audioTrack(1, -150, 375, 0, 300), audioTrack(2, 225, 77, 375 * kRaw, 75)}});
  // videocd.nrg's shape: TAO tracks of mode 3 (2336), then a second session.
  const NrgSession tao1{true,
                        {{0x03, 2336, 0, 0, 676 * 2336, 0, 0}, {0x03, 2336, 0, 676 * 2336, 751 * 2336, 0, 676}}};
  // The data goes on at sector 751 of the file, right behind session 1, while the address jumps by
  // 11400 to 12151. The track has 801 - 751 = 50 sectors.
  const NrgSession tao2{true, {{0x03, 2336, 0, 751 * 2336, 801 * 2336, 0, 751 + 11400}}};
  auto m2 = [](unsigned n, unsigned session, int32_t start, uint32_t length, uint64_t offset) {
    return With(T(n, TrackKind::Mode2, SectorFormat::Mode2_2336, start, length, offset, 2336),
                [&](Track &t) { t.session = session; });
  };
  cases.push_back({"TAO v2, two sessions",
                   {{"v.nrg", Nrg(Sized(801 * 2336), {tao1, tao2}, true)}},
                   "v.nrg",
                   "",
                   {"v.nrg"},
                   {m2(1, 1, 0, 676, 0), m2(2, 1, 676, 75, 676 * 2336), m2(3, 2, 751 + 11400, 50, 751 * 2336)}});
  cases.push_back({"TAO v1",
                   {{"v.nrg", Nrg(Sized(801 * 2336), {tao1, tao2}, false)}},
                   "v.nrg",
                   "",
                   {"v.nrg"},
                   {m2(1, 1, 0, 676, 0), m2(2, 1, 676, 75, 676 * 2336), m2(3, 2, 751 + 11400, 50, 751 * 2336)}});

  // Without SINF, the second CUEX and DAOX start the second session.
  const NrgSession dao2{false, {{0x00, 2048, 250 * 2048, 400 * 2048, 500 * 2048, 11400 - 150, 11400, 4}}};
  // Both sessions are disc at once with one track each. Numbers run on across them, so the second
  // is track 2, at 11250 with 400 - 250 = 150 sectors of stored pregap.
  cases.push_back(
      {"DAO sessions without SINF",
       {{"s.nrg", Nrg(Sized(500 * 2048), {dao, dao2}, true, false, false)}},
       "s.nrg",
       "",
       {"s.nrg"},
       {With(T(1, TrackKind::Mode1, SectorFormat::Cooked2048, -150, 250, 0, 2048),
             [](Track &t) { t.pregap = 150; }),
        With(T(1, TrackKind::Mode1, SectorFormat::Cooked2048, 11250, 250, 250 * 2048, 2048), [](Track &t) {
          t.number = 2;
          t.session = 2;
          t.pregap = 150;
        })}});

  // A Nero image holds its sectors and its chunks in one file, so there is no data file to pass
  // in.
  auto bad = [&](const char *name, std::vector<uint8_t> nrg, const char *reason) {
    cases.push_back({name, {{"bad.nrg", nrg}}, "bad.nrg", reason});
  };
  const std::vector<uint8_t> good = Nrg(Sized(250 * 2048), {dao}, true);
  // The first chunk begins right behind the sectors. Numbers in the chunks are high byte first,
  // the other way round from the Alcohol and DiscJuggler descriptors.
  const size_t chain = 250 * 2048;
  auto patched = [&](size_t at, std::vector<uint8_t> bytes) {
    std::vector<uint8_t> b = good;
    std::copy(bytes.begin(), bytes.end(), b.begin() + (long)at);
    return b;
  };
  // The version 2 footer is the 4 bytes NER5 and an 8-byte offset of the first chunk. Patching at
  // footer + 4 therefore changes that offset, here to 0x7F000000.
  const size_t footer = good.size() - 12;
  bad("no footer", Sized(250 * 2048), "no NER5 or NERO footer");
  bad("a footer pointing outside the file", patched(footer + 4, {0, 0, 0, 0, 0x7F, 0, 0, 0}),
      "the footer points outside");
  bad("a chunk running past the footer", patched(chain + 4, {0x7F, 0, 0, 0}), "runs past the footer");
  {
    // A CUEX of 100000 bytes inside the file: refused before it is read.
    std::vector<uint8_t> b = Sized(16);
    // 00 01 86 A0 is 100000. The length 4 has to be given to std::string, since the text begins
    // with a zero byte and would otherwise be taken as empty. The footer's 0x10 points at this
    // chunk, behind 16 bytes of data.
    Append(&b, Text(std::string("CUEX") + std::string("\0\x01\x86\xA0", 4)));
    Append(&b, Sized(100000));
    Append(&b, Text(std::string("END!") + std::string("\0\0\0\0", 4) + "NERO" + std::string("\0\0\0\x10", 4)));
    bad("a chunk larger than any disc needs", b, "chunk CUEX of 100000 bytes, more than a disc needs");
  }
  // END! has no content, so its 8-byte header lies directly before the 12-byte footer, 20 bytes
  // from the end.
  bad("no END!", patched(good.size() - 20, {'E', 'N', 'D', '?'}), "without END!");
  {
    std::vector<uint8_t> b = Sized(16);
    // Empty chunks are 8 bytes each, so 5000 of them fit in 40000 bytes and each is well formed.
    // Only a limit on their number can refuse the file.
    for (int i = 0; i < 5000; i++)
      Append(&b, Text(std::string("MTYP") + std::string("\0\0\0\0", 4)));
    Append(&b, Text(std::string("END!") + std::string("\0\0\0\0", 4) + "NERO" + std::string("\0\0\0\x10", 4)));
    bad("five thousand chunks", b, "more than 4096 chunks");
  }
  // The DAOX track entry follows its chunk header, the CUEX (4 points) and
  // the DAOX header.
  const size_t daoTrack = chain + 8 + 32 + 8 + 22;
  // The CUEX takes an 8-byte header and 4 points of 8 bytes. Mode 0 goes with 2048-byte sectors in
  // the good image; 5 does not.
  bad("a mode that does not match the sector size", patched(daoTrack + 14, {0x05}), "mode 5 with sectors of 2048");
  // Raises the last byte of an 8-byte offset by one, so it is no longer a multiple of 2048.
  bad("offsets not whole sectors", patched(daoTrack + 26 + 7, {1}), "not whole sectors");
  // The patched byte makes the value at least 0x100000, or 1048576, while the chunks begin at 250
  // * 2048 = 512000.
  bad("a track reaching into the chunks", patched(daoTrack + 34 + 5, {0x10}), "reaches into the chunks");
  // CUEX point 2 (track 1, index 1) at LBA 1 instead of 0.
  bad("CUE and DAO disagreeing", patched(chain + 8 + 16 + 7, {1}), "disagree on its pregap");
  {
    NrgSession many{true, {}};
    // Each track is a single sector directly after the one before, so the hundred are consistent
    // and just one too many.
    for (uint32_t i = 0; i < 100; i++)
      many.tracks.push_back({0x07, 2352, 0, i * kRaw, (i + 1) * kRaw, 0, (int32_t)i});
    bad("a hundred tracks", Nrg(Sized(100 * kRaw), {many}, true), "more than 99 tracks");
  }
  return cases;
}

TEST(Containers, Nero) { RunCases("nrg", NrgCases()); }

// ---------------------------------------------------------------- DiscJuggler

std::vector<uint8_t> Cdi(std::vector<uint8_t> sectors, const std::vector<std::vector<CdiTrack>> &sessions,
                         uint32_t version = 0x80000006) {
  // As with Nero, the offset is taken before the trailer is added; version 2 images store it, as
  // the second case shows.
  const uint64_t at = sectors.size();
  Append(&sectors, CdiTrailer(sessions, at, version));
  return sectors;
}

std::vector<SetCase> CdiCases() {
  std::vector<SetCase> cases;
  // The pregap of 150 and the length of 200 are both stored, and the address is that of the track
  // proper. The expected track therefore starts at 0 - 150 and has 350 sectors.
  const CdiTrack data{1, 0, 150, 200, 0};
  cases.push_back({"one Mode 1/2048 track",
                   {{"d.cdi", Cdi(Sized(350 * 2048), {{data}})}},
                   "d.cdi",
                   "",
                   {"d.cdi"},
                   {With(T(1, TrackKind::Mode1, SectorFormat::Cooked2048, -150, 350, 0, 2048),
                         [](Track &t) { t.pregap = 150; })}});
  cases.push_back({"version 2: the trailer holds the descriptor's offset",
                   {{"d.cdi", Cdi(Sized(350 * 2048), {{data}}, 0x80000004)}},
                   "d.cdi",
                   "",
                   {"d.cdi"},
                   {With(T(1, TrackKind::Mode1, SectorFormat::Cooked2048, -150, 350, 0, 2048),
                         [](Track &t) { t.pregap = 150; })}});
  // Audio, then a Mode 2 data session (the shape of a Dreamcast disc).
  const CdiTrack audio{0, 2, 150, 300, 0, 0};
  // Its stored pregap puts the start at 11700 - 150 = 11550, with 150 + 100 = 250 sectors. Track 1
  // uses 2352 bytes a sector and this one 2336, so the offset is 450 * 2352 and cannot be worked
  // out from this track's own stride.
  const CdiTrack game{2, 1, 150, 100, 11700, 4};
  cases.push_back(
      {"audio, then a Mode 2 session",
       {{"g.cdi", Cdi(Sized(450 * kRaw + 250 * 2336), {{audio}, {game}})}},
       "g.cdi",
       "",
       {"g.cdi"},
       {With(Audio(1, -150, 450), [](Track &t) { t.pregap = 150; }),
        With(T(2, TrackKind::Mode2, SectorFormat::Mode2_2336, 11550, 250, 450 * kRaw, 2336), [](Track &t) {
          t.pregap = 150;
          t.session = 2;
        })}});

  auto bad = [&](const char *name, std::vector<uint8_t> cdi, const char *reason) {
    cases.push_back({name, {{"bad.cdi", cdi}}, "bad.cdi", reason});
  };
  const std::vector<uint8_t> good = Cdi(Sized(350 * 2048), {{data}});
  // The descriptor follows the sectors directly and begins with a two-byte session count, low byte
  // first, so 2C 01 is 300.
  const size_t desc = 350 * 2048;
  auto patched = [&](size_t at, std::vector<uint8_t> bytes) {
    std::vector<uint8_t> b = good;
    std::copy(bytes.begin(), bytes.end(), b.begin() + (long)at);
    return b;
  };
  // The last 8 bytes of the file are the version and then the descriptor's position. Patching 9
  // into the low byte turns the good 0x80000006 into 0x80000009.
  bad("an unknown version", patched(good.size() - 8, {9}), "version");
  bad("a descriptor pointing outside the file", patched(good.size() - 4, {0xFF, 0xFF, 0xFF, 0x7F}),
      "points outside");
  bad("no sessions", patched(desc, {0, 0}), "0 sessions");
  bad("three hundred sessions", patched(desc, {0x2C, 0x01}), "300 sessions");
  bad("no track block marker", patched(desc + 2 + 15, {0}), "no track block");
  // Index count at 0x30 + F ("image.iso": 9) into the track block.
  const size_t block = desc + 2 + 15;
  // The builder's file name lies inside the track block, so fields behind it move with its length;
  // the 9 has to change if that name does. E8 03 is 1000.
  bad("a thousand indexes", patched(block + 0x30 + 9, {0xE8, 0x03}), "1000 indexes");
  bad("CD-TEXT blocks", patched(block + 0x32 + 9 + 8, {1}), "CD-TEXT blocks are not read");
  // Total length at C + 26, C = 0x32 + 9 + 8.
  bad("a track reaching into the descriptor", patched(block + 0x32 + 9 + 8 + 26, {0x00, 0x10}),
      "reaches into the descriptor");
  // All zeros, so the version read from the end is 0 and matches no known one.
  bad("a .cdi without a trailer", Sized(100), "version");
  return cases;
}

TEST(Containers, DiscJuggler) { RunCases("cdi", CdiCases()); }

// ---------------------------------------------------------------- cdrdao

std::vector<SetCase> TocCases() {
  std::vector<SetCase> cases;
  // The entry gives no length, so the track takes the whole file, 100 sectors.
  cases.push_back(
      {"one raw data track",
       {{"d.toc", Text(TocText({{"MODE1_RAW", {"DATAFILE \"d.bin\""}}}))}, {"d.bin", Sized(100 * kRaw)}},
       "d.toc",
       "",
       {"d.bin"},
       {Data1(1, 0, 100)}});
  // cdrdao read-cd's single file: #offsets and lengths; a pregap of zeros
  // and a START inside the stored data.
  const std::string toc = TocText({{"MODE1", {"DATAFILE \"all.bin\" #0 00:01:00"}},
                                   {"AUDIO", {"PREGAP 00:00:10", "FILE \"all.bin\" #153600 0 00:02:00"}},
                                   {"AUDIO", {"FILE \"all.bin\" #506400 0 00:00:30", "START 00:00:05"}}},
                                  "CD_DA\nCATALOG \"0000000000000\"\nCD_TEXT { LANGUAGE_MAP { 0 : EN } }");
  // Track 1 is 75 sectors of 2048 bytes, so the audio begins at byte 153600, and 150 sectors of
  // 2352 later track 3 begins at 506400. The 10 frames of PREGAP are not stored, hence start 75 +
  // 10 = 85. START 00:00:05 marks 5 stored sectors as pregap, so track 3 starts at 235 and keeps
  // its 30.
  cases.push_back({"tracks of one file with gaps",
                   {{"d.toc", Text(toc)}, {"all.bin", Sized(153600 + 180 * kRaw)}},
                   "d.toc",
                   "",
                   {"all.bin"},
                   {T(1, TrackKind::Mode1, SectorFormat::Cooked2048, 0, 75, 0, 2048),
                    With(Audio(2, 85, 150, 153600),
                         [](Track &t) {
                           t.unstoredPregap = 10;
                           t.byteSwapped = true;
                         }),
                    With(Audio(3, 235, 30, 506400), [](Track &t) {
                      t.pregap = 5;
                      t.byteSwapped = true;
                    })}});

  // Audio from a raw file is expected as byteSwapped and audio from a WAVE file is not, so the
  // flag depends on the kind of file. The offset is again 58, where the samples begin.
  cases.push_back({"audio from a WAVE file, little-endian",
                   {{"w.toc", Text(TocText({{"AUDIO", {"FILE \"a.wav\" 0"}}}, "CD_DA"))},
                    {"a.wav", WaveFile(Sized(30 * kRaw))}},
                   "w.toc",
                   "",
                   {"a.wav"},
                   {Audio(1, 0, 30, 58)}});

  auto bad = [&](const char *name, const std::string &text, Files data, const char *reason) {
    data.push_back({"bad.toc", Text(text)});
    cases.push_back({name, data, "bad.toc", reason});
  };
  const Files bin = {{"d.bin", Sized(100 * kRaw)}};
  bad("a missing file", TocText({{"MODE1_RAW", {"DATAFILE \"gone.bin\""}}}), bin,
      "\"gone.bin\", which is missing");
  // Two seconds are 150 sectors and the file has 100.
  bad("a short file", TocText({{"MODE1_RAW", {"DATAFILE \"d.bin\" 00:02:00"}}}), bin, "which is shorter");
  bad("an unknown mode", TocText({{"MODE3", {"DATAFILE \"d.bin\""}}}), bin, "unknown mode");
  bad("a FIFO", TocText({{"AUDIO", {"FIFO \"/tmp/f\" 00:10:00"}}}), bin, "unexpected \"FIFO\"");
  bad("a track without a file", TocText({{"AUDIO", {"SILENCE 00:10:00"}}}), bin, "has no data file");
  // Both files exist and are long enough, so the refusal is for the join itself. A Track has room
  // for one file and one offset.
  bad("a track of two files", TocText({{"AUDIO", {"FILE \"d.bin\" 0 00:00:10", "FILE \"e.bin\" 0"}}}),
      {{"d.bin", Sized(100 * kRaw)}, {"e.bin", Sized(100 * kRaw)}}, "joins stretches of several files");
  bad("a time beyond 99:59:74", TocText({{"AUDIO", {"FILE \"d.bin\" 0 00:00:75"}}}), bin, "up to 99:59:74");
  bad("an unclosed string", "TRACK AUDIO\nFILE \"d.bin 0\n", bin, "closing quote");
  // Forty opening braces with none closed. The depth must be limited while reading, before the
  // missing ends are noticed.
  bad("CD_TEXT nested too deep", "CD_TEXT " + std::string(40, '{'), bin, "nested too deep");
  return cases;
}

TEST(Containers, CdrdaoToc) { RunCases("toc", TocCases()); }

// ---------------------------------------------------------------- sets

// Any file of a set opens it, by the control file of the same stem.
TEST(Containers, AnyFileOfASetOpensIt) {
  const std::string cue = CueText({{"Disc.BIN"}});
  // In each row the control file comes first, which the check for cue sheets below relies on. The
  // two .bin rows with an awkward sheet differ: a readable sheet that names another file does not
  // apply and the .bin stays bare, while a sheet that cannot be parsed refuses it, as it may well
  // describe it.
  const struct {
    const char *name;
    Files files;
    std::string open;
    ContainerResult result;
    std::string container;
  } cases[] = {
      {"a .bin finds its .cue",
       {{"Disc.cue", Text(cue)}, {"Disc.BIN", Sized(10 * kRaw)}},
       "Disc.BIN",
       ContainerResult::Opened,
       "cue"},
      {"a .bin finds its .CUE",
       {{"Disc.CUE", Text(cue)}, {"Disc.BIN", Sized(10 * kRaw)}},
       "Disc.BIN",
       ContainerResult::Opened,
       "cue"},
      {"a .bin finds its .toc",
       {{"t.toc", Text(TocText({{"MODE1_RAW", {"DATAFILE \"t.bin\""}}}))}, {"t.bin", Sized(10 * kRaw)}},
       "t.bin",
       ContainerResult::Opened,
       "toc"},
      {"a .img finds its .ccd",
       {{"c.ccd", Text(CcdText({{{1, 1, 4, 0, 1, 0, 0}}, {10}}))}, {"c.img", Sized(10 * kRaw)}},
       "c.img",
       ContainerResult::Opened,
       "ccd"},
      {"a .sub finds its .ccd",
       {{"c.ccd", Text(CcdText({{{1, 1, 4, 0, 1, 0, 0}}, {10}}))},
        {"c.img", Sized(10 * kRaw)},
        {"c.sub", Sized(960)}},
       "c.sub",
       ContainerResult::Opened,
       "ccd"},
      {"a .mdf finds its .mds",
       {{"m.mds", MdsBytes({0, {{1, 1, 0xAA, 2352, false, 4, 0, 0, 0, 10}}})}, {"m.mdf", Sized(10 * kRaw)}},
       "m.mdf",
       ContainerResult::Opened,
       "mds"},
      {"a .bin beside a sheet naming another file stays bare",
       {{"x.cue", Text(CueText({{"other.bin"}}))}, {"other.bin", Sized(10 * kRaw)}, {"x.bin", Sized(10 * kRaw)}},
       "x.bin",
       ContainerResult::NotContainer,
       ""},
      {"a .bin beside a broken sheet is refused",
       {{"x.cue", Text("FILE x.bin BINARY\nTRACK 01 MODE1/2352\nINDEX 01 00:60:00\n")},
        {"x.bin", Sized(10 * kRaw)}},
       "x.bin",
       ContainerResult::Refused,
       ""},
      {"a .bin alone stays bare", {{"x.bin", Sized(10 * kRaw)}}, "x.bin", ContainerResult::NotContainer, ""},
      {"an .iso stays bare", {{"x.iso", Sized(40 * 2048)}}, "x.iso", ContainerResult::NotContainer, ""},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    // Lower-cased so that Disc.CUE is found as well as Disc.cue. The cast to unsigned char is
    // needed because tolower is undefined for negative values other than EOF.
    std::string first = c.files[0].first;
    for (char &ch : first)
      ch = (char)std::tolower((unsigned char)ch);
    if (first.find(".cue") != std::string::npos && !source::CueSheetsRead())
      continue;  // CueSheetsWithoutLibcueSaySo covers these
    const std::string dir = MakeTempDir("sets");
    for (const auto &f : c.files)
      ASSERT_TRUE(WriteFile(dir + "/" + f.first, f.second));
    DiscLayout layout;
    std::string reason;
    EXPECT_EQ(c.result, source::OpenContainer(dir + "/" + c.open, &layout, &reason)) << reason;
    // The container name must stay empty when the file is refused or left bare.
    EXPECT_EQ(c.container, layout.container);
    std::error_code ignored;
    std::filesystem::remove_all(dir, ignored);
  }
}

// Formats recognised but not read say so.
TEST(Containers, FormatsNotReadSaySo) {
  // The rows show both ways to recognise a format: d.img has the CHD signature under another
  // extension, and e.chd has the extension with nothing but zeros inside.
  const struct {
    const char *file;
    std::vector<uint8_t> bytes;
    const char *reason;
  } cases[] = {
      {"d.chd", Cat(Text("MComprHD"), Sized(120)), "CHD: not read"},
      {"d.img", Cat(Text("MComprHD"), Sized(120)), "CHD: not read"},
      {"e.chd", Sized(120), "CHD: not read"},
      {"d.mdx", Cat(Text("MEDIA DESCRIPTOR"), Cat({2, 0}, Sized(200))),
       "Alcohol: MDS v2 (.mdx): not read (its descriptor is encrypted)"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.file);
    const std::string dir = MakeTempDir("notread");
    ASSERT_TRUE(WriteFile(dir + "/" + c.file, c.bytes));
    DiscLayout layout;
    std::string reason;
    EXPECT_EQ(ContainerResult::Refused, source::OpenContainer(dir + "/" + c.file, &layout, &reason));
    // The whole message is compared, so it must begin with the opened file's name without its
    // folder.
    EXPECT_EQ(std::string(c.file) + ": " + c.reason, reason);
    std::error_code ignored;
    std::filesystem::remove_all(dir, ignored);
  }
}

}  // namespace
