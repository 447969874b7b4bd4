// The sector layer: every stored sector format serves the same tree and
// bytes as the image's 2048-byte twin, from crafted images and from images
// the mastering tools made; bare raw images are told by sniffing; sessions
// of a plain image, the chosen track or block, Form 2 payloads, damaged
// sectors and audio tracks as WAV.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <iterator>

#include "source/BareSniff.h"
#include "source/BlockSource.h"
#include "source/DiscOpen.h"
#include "source/AudioWav.h"
#include "source/SectorDecode.h"
#include "source/SectorEdc.h"
#include "support/DiscViewTest.h"
#include "support/IsoImageBuilder.h"
#include "support/RawSectorBuilder.h"
#include "support/TestPaths.h"

using namespace disc;
using namespace disc_test;
using raw_test::Layout;

namespace {

std::vector<uint8_t> ReadFileBytes(const std::string &path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::string Patterned(size_t n, unsigned seed) {
  std::string s(n, '\0');
  uint32_t x = seed * 2654435761u + 1;
  for (char &c : s) {
    x = x * 1103515245u + 12345u;
    c = (char)(x >> 16);
  }
  return s;
}

// A Joliet image of a few files, one of several blocks.
std::vector<uint8_t> SmallIso() {
  iso_test::Options o;
  o.joliet = true;
  iso_test::Node root = iso_test::Node::Dir("", {iso_test::Node::File("A.TXT;1", "alpha\n"),
                                                 iso_test::Node::Dir("SUB", {iso_test::Node::File(
                                                                                "BIG.BIN;1", Patterned(10000, 3))})});
  return iso_test::BuildImage(root, o).bytes;
}

// Listing and every file's bytes of the default tree.
std::vector<std::string> TreeAndBytes(const Disc &d) {
  const Tree *t = d.DefaultTree();
  if (!t)
    return {"<no tree>"};
  std::vector<std::string> out = Listing(*t);
  std::vector<const Entry *> stack{&t->Root()};
  while (!stack.empty()) {
    const Entry *dir = stack.back();
    stack.pop_back();
    for (const Entry *e : t->Children(*dir)) {
      if (e->kind == EntryKind::Directory)
        stack.push_back(e);
      else if (e->kind == EntryKind::File)
        out.push_back(t->PathOf(*e) + "=" + std::to_string(std::hash<std::string>()(ReadAll(*t, *e, 3000))));
    }
  }
  return out;
}

struct LayoutCase {
  Layout layout;
  int32_t first;           // the disc address of the first stored sector
  const char *format;      // as the table of contents says
  const char *kind;
};
const LayoutCase kLayouts[] = {
    {Layout::Mode1_2352, 0, "2352", "mode1"},
    {Layout::Mode1_2352, -150, "2352", "mode1"},
    {Layout::Mode2Form1_2352, 0, "2352", "mode2"},
    {Layout::Mode2Form1_2352, -150, "2352", "mode2"},
    {Layout::Mode2Form1_2336, 0, "2336", "mode2"},
    {Layout::Mode2Form1_2336, -150, "2336", "mode2"},
    {Layout::Mode1_2448, 0, "2352+96", "mode1"},
    {Layout::Mode2Form1_2448, 0, "2352+96", "mode2"},
    {Layout::Mode1_2368, 0, "2352+16", "mode1"},
};

// A wrapped image whose first sector is at `first` holds the blocks from
// there; a pregap of 150 sectors precedes block 0.
std::vector<uint8_t> WrapAt(const std::vector<uint8_t> &image, Layout layout, int32_t first) {
  std::vector<uint8_t> padded = image;
  if (first < 0)
    padded.insert(padded.begin(), (size_t)-first * raw_test::kUser, 0);
  return raw_test::Wrap(padded, layout, first);
}

}  // namespace

TEST(SourceSectors, EveryLayoutOfABareImageServesTheTreeOfItsTwin) {
  const std::vector<uint8_t> plain = SmallIso();
  MemoryDisc twin = OpenBytes(plain);
  ASSERT_TRUE(twin.disc);
  const std::vector<std::string> expected = TreeAndBytes(*twin.disc);
  for (const LayoutCase &c : kLayouts) {
    SCOPED_TRACE(std::string(c.format) + " from " + std::to_string(c.first));
    MemoryDisc m = OpenBytes(WrapAt(plain, c.layout, c.first));
    ASSERT_TRUE(m.disc) << m.result.message;
    EXPECT_EQ(TreeAndBytes(*m.disc), expected);
    const disc::Contents &toc = m.disc->TableOfContents();
    ASSERT_EQ(toc.tracks.size(), 1u);
    EXPECT_EQ(toc.tracks[0].format, c.format);
    EXPECT_EQ(toc.tracks[0].kind, c.kind);
    EXPECT_EQ(toc.tracks[0].start, 0);
    EXPECT_EQ(toc.readTrack, 1u);
    EXPECT_EQ(m.disc->ImageSize(), plain.size());
    // The blocks read as the twin's bytes wherever a read starts and ends.
    std::vector<uint8_t> got(5000);
    for (uint64_t at : {(uint64_t)0, (uint64_t)2047, (uint64_t)32768 + 1000, (uint64_t)plain.size() - 3000}) {
      ASSERT_EQ(m.disc->ReadImage(at, got.data(), 3000), 3000);
      EXPECT_EQ(std::memcmp(got.data(), plain.data() + at, 3000), 0) << at;
    }
  }
}

TEST(SourceSectors, APlainImageStaysOnTheFileItself) {
  const std::string path = TestImagePath("iso-joliet-genisoimage.iso");
  source::OpenedDisc d;
  std::string reason;
  int error = 0;
  ASSERT_EQ(source::OpenDisc(path, source::Selection(), &d, &reason, &error), source::DiscStatus::Ok) << reason;
  ASSERT_TRUE(d.blocks);
  // The mapped and sent path of the readers and the tool.
  EXPECT_NE(d.blocks->File(), nullptr);
  EXPECT_FALSE(d.blocks->HoldsForm2());
}

TEST(SourceSectors, ImagesOfTheMasteringToolsReadAlikeInRawSectors) {
  const char *images[] = {"iso-joliet-genisoimage.iso", "rr-xorriso.iso", "udf-bridge.iso", "sweep-udf-only.iso",
                          "source-udf.img"};
  const std::string dir = TestImagePath("");
  for (const char *name : images) {
    SCOPED_TRACE(name);
    const std::vector<uint8_t> plain = ReadFileBytes(TestImagePath(name));
    ASSERT_FALSE(plain.empty());
    MemoryDisc twin = OpenBytes(plain);
    ASSERT_TRUE(twin.disc) << twin.result.message;
    for (Layout layout : {Layout::Mode2Form1_2352, Layout::Mode1_2352, Layout::Mode2Form1_2336}) {
      const std::string path = TestImagePath(std::string("source-wrapped-") + name + ".bin");
      ASSERT_TRUE(iso_test::WriteFile(path, raw_test::Wrap(plain, layout)));
      OpenResult result;
      std::unique_ptr<Disc> d = Disc::Open(path, &result);
      ASSERT_TRUE(d) << result.message;
      EXPECT_EQ(TreeAndBytes(*d), TreeAndBytes(*twin.disc));
      ASSERT_EQ(d->Trees().size(), twin.disc->Trees().size());
      for (size_t i = 0; i < d->Trees().size(); i++) {
        EXPECT_EQ(d->Trees()[i].kind, twin.disc->Trees()[i].kind);
        EXPECT_EQ(d->Trees()[i].served, twin.disc->Trees()[i].served);
      }
      std::remove(path.c_str());
    }
  }
}

TEST(SourceSectors, TheEdcAgreesWithTheBuildersAndDamageIsTold) {
  const std::string bytes = Patterned(4000, 9);
  for (size_t n : {0u, 1u, 7u, 8u, 9u, 2056u, 2064u, 2332u})
    EXPECT_EQ(source::SectorEdc((const uint8_t *)bytes.data(), n), raw_test::Edc((const uint8_t *)bytes.data(), n))
        << n;

  const uint8_t *user = (const uint8_t *)bytes.data();
  struct Case {
    const char *what;
    std::vector<uint8_t> sector;
    size_t poke;  // a byte to change, or 0
    source::SectorDamage damage;
    bool form2;
  };
  const Case cases[] = {
      {"mode 1", raw_test::Mode1Sector(20, user), 0, source::SectorDamage::None, false},
      {"form 1", raw_test::Form1Sector(20, user), 0, source::SectorDamage::None, false},
      {"form 2", raw_test::Form2Sector(20, user), 0, source::SectorDamage::None, true},
      {"mode 1 data", raw_test::Mode1Sector(20, user), 100, source::SectorDamage::Edc, false},
      {"form 1 data", raw_test::Form1Sector(20, user), 30, source::SectorDamage::Edc, false},
      {"form 2 data", raw_test::Form2Sector(20, user), 2000, source::SectorDamage::Edc, true},
      {"sync", raw_test::Mode1Sector(20, user), 3, source::SectorDamage::Sync, false},
      {"address", raw_test::Mode1Sector(21, user), 0, source::SectorDamage::Address, false},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<uint8_t> s = c.sector;
    if (c.poke)
      s[c.poke] ^= 0x40;
    const source::SectorData d =
        source::DecodeSector(s.data(), source::SectorFormat::Raw2352, source::TrackKind::Mode1, 20);
    EXPECT_EQ(d.damage, c.damage);
    EXPECT_EQ(d.form2, c.form2);
    EXPECT_EQ(d.size, c.form2 ? 2324u : 2048u);
    EXPECT_EQ(d.user, c.form2 || std::string(c.what).find("form") == 0 ? 24u : 16u);
  }
  // A Form 2 sector without an EDC (0 stored) is whole.
  std::vector<uint8_t> s = raw_test::Form2Sector(20, user);
  std::memset(s.data() + 0x92C, 0, 4);
  EXPECT_EQ(source::DecodeSector(s.data(), source::SectorFormat::Raw2352, source::TrackKind::Mode2, 20).damage,
            source::SectorDamage::None);
}

TEST(SourceSectors, ADamagedSectorIsServedAsStoredAndNamedByItsBlock) {
  iso_test::Options o;
  const std::string big = Patterned(5 * 2048, 5);
  iso_test::Built built = iso_test::BuildImage(iso_test::Node::Dir("", {iso_test::Node::File("BIG.BIN;1", big)}), o);
  std::vector<uint8_t> raw = raw_test::Wrap(built.bytes, Layout::Mode1_2352);
  MemoryDisc clean = OpenBytes(raw);
  ASSERT_TRUE(clean.disc);
  const Tree *t = clean.disc->DefaultTree();
  const Entry *e = t->Find("BIG.BIN");
  ASSERT_TRUE(e);
  std::string reason;
  std::vector<char> got(big.size());
  ASSERT_EQ(t->Read(*e, 0, got.data(), got.size(), &reason), (int64_t)big.size());
  EXPECT_EQ(reason, "");
  // Find the file's first block from where its bytes lie.
  uint32_t first = 0;
  for (uint32_t b = 0; b * 2048 < built.bytes.size(); b++)
    if (std::memcmp(built.bytes.data() + (size_t)b * 2048, big.data(), 2048) == 0)
      first = b;
  ASSERT_NE(first, 0u);

  struct Damage {
    const char *what;
    uint32_t block;   // of the file
    size_t at;        // in the raw sector
  };
  for (const Damage &c : {Damage{"data", 2, 16 + 5}, Damage{"sync", 1, 4}, Damage{"header", 3, 14}}) {
    SCOPED_TRACE(c.what);
    std::vector<uint8_t> bad = raw;
    const size_t at = raw_test::SectorOffset(Layout::Mode1_2352, first + c.block) + c.at;
    bad[at] ^= 0x01;
    MemoryDisc m = OpenBytes(bad);
    ASSERT_TRUE(m.disc);
    const Tree *bt = m.disc->DefaultTree();
    const Entry *be = bt->Find("BIG.BIN");
    std::string why;
    ASSERT_EQ(bt->Read(*be, 0, got.data(), got.size(), &why), (int64_t)big.size());
    EXPECT_EQ(why, "damaged sector at block " + std::to_string(first + c.block));
    std::string expected = big;
    if (c.at >= 16)
      expected[c.block * 2048 + c.at - 16] ^= 0x01;
    EXPECT_TRUE(std::memcmp(got.data(), expected.data(), big.size()) == 0);
    // Reads that leave the damaged block out are whole.
    why.clear();
    ASSERT_EQ(bt->Read(*be, (c.block + 1) * 2048, got.data(), 2048, &why), 2048);
    EXPECT_EQ(why, "");
  }
}

namespace {

std::unique_ptr<Disc> OpenWith(const std::string &path, const OpenOptions &options, OpenResult *result) {
  return Disc::Open(path, result, options);
}

bool Has(const Disc &d, const char *path) { return d.DefaultTree() && d.DefaultTree()->Find(path) != nullptr; }

}  // namespace

TEST(SourceSessions, APlainTwoSessionImageReadsItsLastSessionAndItsFirstWhenAsked) {
  for (const char *name : {"source-2session.iso", "source-2session-dvd.iso"}) {
    SCOPED_TRACE(name);
    const std::string path = TestImagePath(name);
    OpenResult result;
    std::unique_ptr<Disc> last = OpenWith(path, OpenOptions(), &result);
    ASSERT_TRUE(last) << result.message;
    const disc::Contents &toc = last->TableOfContents();
    ASSERT_EQ(toc.sessions.size(), 2u);
    ASSERT_EQ(toc.tracks.size(), 2u);
    EXPECT_EQ(toc.readSession, 2u);
    EXPECT_EQ(toc.tracks[1].session, 2u);
    EXPECT_EQ(toc.volumeStart, toc.tracks[1].start);
    EXPECT_LE(toc.tracks[0].start + (int64_t)toc.tracks[0].length, toc.tracks[1].start);
    EXPECT_GT(toc.tracks[0].length, 16u);
    // Session 2 keeps session 1's file where it was and adds its own.
    EXPECT_TRUE(Has(*last, "one.txt"));
    EXPECT_TRUE(Has(*last, "two.txt"));
    EXPECT_EQ(ReadAll(*last->DefaultTree(), *last->DefaultTree()->Find("one.txt")), "first session\n");
    EXPECT_EQ(InfoOf(*last, TreeKind::Joliet)->label, "SESSION2");

    OpenOptions first;
    first.session = 1;
    std::unique_ptr<Disc> one = OpenWith(path, first, &result);
    ASSERT_TRUE(one) << result.message;
    EXPECT_TRUE(Has(*one, "one.txt"));
    EXPECT_FALSE(Has(*one, "two.txt"));
    EXPECT_EQ(one->TableOfContents().readSession, 1u);

    // The same by track, and by the block session 2 starts at.
    OpenOptions byTrack;
    byTrack.track = 2;
    std::unique_ptr<Disc> two = OpenWith(path, byTrack, &result);
    ASSERT_TRUE(two);
    EXPECT_TRUE(Has(*two, "two.txt"));
    OpenOptions bySector;
    bySector.sector = toc.tracks[1].start;
    std::unique_ptr<Disc> at = OpenWith(path, bySector, &result);
    ASSERT_TRUE(at);
    EXPECT_TRUE(Has(*at, "two.txt"));

    OpenOptions none;
    none.session = 3;
    EXPECT_FALSE(OpenWith(path, none, &result));
    EXPECT_EQ(result.status, OpenResult::Refused);
    EXPECT_EQ(result.message, "the disc has no session 3");
  }
}

TEST(SourceSessions, EachSessionOfUdfBridgesReadsItsOwnUdfVolume) {
  const std::string path = TestImagePath("source-2session-udf.iso");
  OpenResult result;
  struct Case {
    unsigned session;
    bool two;  // two.txt is there
  };
  for (const Case &c : {Case{0, true}, Case{1, false}, Case{2, true}}) {
    SCOPED_TRACE(c.session);
    OpenOptions o;
    o.session = c.session;
    std::unique_ptr<Disc> d = OpenWith(path, o, &result);
    ASSERT_TRUE(d) << result.message;
    // UDF's anchors, at block 256 of the session and at its end, are the
    // session's own: the UDF tree and the ISO 9660 tree agree.
    const Tree *udf = d->GetTree(TreeKind::Udf);
    const Tree *iso = d->GetTree(TreeKind::Joliet);
    ASSERT_TRUE(udf);
    ASSERT_TRUE(iso);
    EXPECT_EQ(udf->Find("two.txt") != nullptr, c.two);
    EXPECT_EQ(iso->Find("two.txt") != nullptr, c.two);
    ASSERT_TRUE(udf->Find("one.txt"));
    // genisoimage records the files a later session keeps with no data in
    // its UDF tree; those of the session's own have theirs.
    if (c.two)
      EXPECT_EQ(ReadAll(*udf, *udf->Find("two.txt")), "second session\n");
    else
      EXPECT_EQ(ReadAll(*udf, *udf->Find("one.txt")), "first session\n");
  }
}

TEST(SourceSessions, TheSessionsOfARawImageAreFoundAsInAPlainOne) {
  const std::vector<uint8_t> plain = ReadFileBytes(TestImagePath("source-2session-dvd.iso"));
  MemoryDisc m = OpenBytes(raw_test::Wrap(plain, Layout::Mode2Form1_2352));
  ASSERT_TRUE(m.disc) << m.result.message;
  EXPECT_EQ(m.disc->TableOfContents().sessions.size(), 2u);
  EXPECT_TRUE(Has(*m.disc, "two.txt"));
  EXPECT_TRUE(Has(*m.disc, "one.txt"));
}

TEST(SourceSessions, ATrackCopiedOutOfADiscOpensAtTheBlockItStartsAt) {
  const std::string path = TestImagePath("source-track2.iso");
  std::ifstream startFile(TestImagePath("source-track2.start"));
  int64_t start = 0;
  startFile >> start;
  ASSERT_GT(start, 0);
  OpenOptions o;
  o.sector = start;
  OpenResult result;
  std::unique_ptr<Disc> d = OpenWith(path, o, &result);
  ASSERT_TRUE(d) << result.message;
  EXPECT_EQ(d->TableOfContents().tracks[0].start, start);
  ASSERT_TRUE(Has(*d, "two.txt"));
  EXPECT_EQ(ReadAll(*d->DefaultTree(), *d->DefaultTree()->Find("two.txt")), "second session\n");
  // Session 1's files are not in the copy: they read as nothing is there.
  EXPECT_TRUE(Has(*d, "one.txt"));
  // Without --sector the root's own record tells where the copy starts.
  std::unique_ptr<Disc> found = OpenWith(path, OpenOptions(), &result);
  ASSERT_TRUE(found) << result.message;
  EXPECT_EQ(found->TableOfContents().tracks[0].start, start);
  ASSERT_TRUE(Has(*found, "two.txt"));
  EXPECT_EQ(ReadAll(*found->DefaultTree(), *found->DefaultTree()->Find("two.txt")), "second session\n");
  // An image whose records lie in it is not moved.
  std::unique_ptr<Disc> plain = OpenWith(TestImagePath("source-s1.iso"), OpenOptions(), &result);
  ASSERT_TRUE(plain);
  EXPECT_EQ(plain->TableOfContents().tracks[0].start, 0);
}

TEST(SourceSessions, ATrackOrSessionTheDiscLacksIsRefusedWithItsReason) {
  const std::string path = TestImagePath("iso-joliet-genisoimage.iso");
  struct Case {
    unsigned session, track;
    const char *reason;
  };
  for (const Case &c : {Case{0, 2, "the disc has no track 2"}, Case{2, 0, "the disc has no session 2"}}) {
    OpenOptions o;
    o.session = c.session;
    o.track = c.track;
    OpenResult result;
    EXPECT_FALSE(OpenWith(path, o, &result));
    EXPECT_EQ(result.status, OpenResult::Refused);
    EXPECT_EQ(result.message, c.reason);
  }
}

TEST(SourceAudio, ADiscOfAudioTracksOpensWithoutAVolumeAndEachTrackReadsAsWav) {
  // Two audio tracks in one file: the second stored big-endian, with a
  // stored pregap of 2 sectors and 96 subchannel bytes after each sector.
  const uint32_t stride = 2352 + 96;
  std::vector<uint8_t> bytes(3 * 2352 + 4 * stride);
  for (size_t i = 0; i < 3 * 2352; i++)
    bytes[i] = (uint8_t)(i * 7);
  for (size_t s = 0; s < 4; s++)
    for (size_t i = 0; i < 2352; i++)
      bytes[3 * 2352 + s * stride + i] = (uint8_t)(s * 2352 + i);
  std::shared_ptr<const source::ImageSource> file = source::MemorySource(bytes.data(), bytes.size());
  source::DiscLayout layout;
  layout.container = "test";
  layout.files = {"audio.bin"};
  source::Track a;
  a.kind = source::TrackKind::Audio;
  a.format = source::SectorFormat::Audio2352;
  a.stride = 2352;
  a.length = 3;
  source::Track b = a;
  b.number = 2;
  b.start = 3;
  b.length = 4;
  b.pregap = 2;
  b.offset = 3 * 2352;
  b.stride = stride;
  b.subchannel = 96;
  b.byteSwapped = true;
  layout.tracks = {a, b};
  source::OpenedDisc d;
  std::string reason;
  ASSERT_EQ(source::OpenLayout(layout, {file}, source::Selection(), &d, &reason), source::DiscStatus::Ok) << reason;
  EXPECT_FALSE(d.blocks);
  EXPECT_EQ(d.track, 0u);
  source::Selection audio;
  audio.track = 2;
  EXPECT_EQ(source::OpenLayout(layout, {file}, audio, &d, &reason), source::DiscStatus::Refused);
  EXPECT_EQ(reason, "track 2 is an audio track, with no file system");

  EXPECT_EQ(source::WavSize(a), 44u + 3 * 2352);
  EXPECT_EQ(source::WavSize(b), 44u + 2 * 2352);
  std::vector<uint8_t> wav(source::WavSize(b));
  ASSERT_EQ(source::ReadWav(b, *file, 0, wav.data(), wav.size()), (int64_t)wav.size());
  EXPECT_EQ(std::memcmp(wav.data(), "RIFF", 4), 0);
  EXPECT_EQ(std::memcmp(wav.data() + 8, "WAVEfmt ", 8), 0);
  EXPECT_EQ(wav[22], 2);                                   // channels
  EXPECT_EQ(wav[24] | wav[25] << 8 | wav[26] << 16, 44100);  // rate
  EXPECT_EQ(wav[34], 16);                                  // bits
  const uint32_t data = wav[40] | wav[41] << 8 | wav[42] << 16 | (uint32_t)wav[43] << 24;
  EXPECT_EQ(data, 2u * 2352);
  // From INDEX 01 (stored sector 2 of the track), pairs swapped, the
  // subchannel bytes left out; reads that start and end inside a pair
  // give the same bytes.
  for (size_t i = 0; i < 2 * 2352; i++) {
    const size_t s = 2 + i / 2352, within = i % 2352;
    ASSERT_EQ(wav[44 + i], (uint8_t)(s * 2352 + (within ^ 1))) << i;
  }
  std::vector<uint8_t> piece(2353);
  ASSERT_EQ(source::ReadWav(b, *file, 44 + 2351, piece.data(), piece.size()), (int64_t)piece.size());
  EXPECT_EQ(std::memcmp(piece.data(), wav.data() + 44 + 2351, piece.size()), 0);
}

TEST(SourceForm2, VideoCdsOpenBareAndTheirMpegFilesServeTheForm2Payloads) {
  struct Case {
    const char *image;
    const char *info;  // a Form 1 file, as recorded
    const char *mpeg;
    bool whole;  // vcdxrip takes the file out whole (SVCD), not its sequence only
  };
  for (const Case &c : {Case{"source-vcd", "VCD/INFO.VCD", "MPEGAV/AVSEQ01.DAT", false},
                        Case{"source-svcd", "SVCD/INFO.SVD", "MPEG2/AVSEQ01.MPG", true}}) {
    SCOPED_TRACE(c.image);
    const std::string bin = TestImagePath(std::string(c.image) + ".bin");
    const std::vector<uint8_t> rip = ReadFileBytes(TestImagePath(std::string(c.image) + ".mpg"));
    if (rip.empty())
      GTEST_SKIP() << "vcdimager made no Video CD";
    OpenResult result;
    std::unique_ptr<Disc> d = Disc::Open(bin, &result);
    ASSERT_TRUE(d) << result.message;
    EXPECT_EQ(d->TableOfContents().tracks[0].format, "2352");
    const Tree *t = d->GetTree(TreeKind::Iso9660);
    ASSERT_TRUE(t);
    const Entry *info = t->Find(c.info);
    ASSERT_TRUE(info);
    EXPECT_EQ(info->size, 2048u);
    EXPECT_EQ(ReadAll(*t, *info).substr(0, 8), c.whole ? "SUPERVCD" : "VIDEO_CD");
    const Entry *mpeg = t->Find(c.mpeg);
    ASSERT_TRUE(mpeg);
    EXPECT_EQ(mpeg->size % 2324, 0u);
    uint64_t at = 0;
    EXPECT_FALSE(t->ImageRun(*mpeg, &at));
    const std::string bytes = ReadAll(*t, *mpeg, 5000);
    ASSERT_EQ(bytes.size(), mpeg->size);
    const std::string ripped(rip.begin(), rip.end());
    if (c.whole)
      EXPECT_TRUE(bytes == ripped);
    else
      EXPECT_NE(bytes.find(ripped), std::string::npos);

    // Through the same blocks in 2048-byte form the record's size stands.
    source::OpenedDisc opened;
    std::string reason;
    int error = 0;
    ASSERT_EQ(source::OpenDisc(bin, source::Selection(), &opened, &reason, &error), source::DiscStatus::Ok);
    std::vector<uint8_t> cooked(opened.blocks->Size());
    ASSERT_EQ(opened.blocks->ReadAt(0, cooked.data(), cooked.size()), (int64_t)cooked.size());
    MemoryDisc plain = OpenBytes(cooked);
    ASSERT_TRUE(plain.disc);
    const Entry *asRecorded = plain.disc->GetTree(TreeKind::Iso9660)->Find(c.mpeg);
    ASSERT_TRUE(asRecorded);
    EXPECT_EQ(asRecorded->size / 2048 * 2324, mpeg->size);
  }
}

namespace {

// A disc of two audio tracks beside the trees of another, as a container
// gives one: the view's table of contents and WAV reads, nothing else.
class AudioDisc : public Disc {
 public:
  explicit AudioDisc(const Disc *data) : _data(data) {
    for (unsigned n : {2u, 3u}) {
      TrackEntry t;
      t.number = n;
      t.kind = "audio";
      t.format = "2352";
      t.length = n;
      _toc.tracks.push_back(t);
    }
  }
  uint64_t ImageSize() const override { return 0; }
  const std::vector<TreeInfo> &Trees() const override { return _data ? _data->Trees() : _none; }
  const Tree *GetTree(TreeKind kind) const override { return _data ? _data->GetTree(kind) : nullptr; }
  const Tree *DefaultTree() const override { return _data ? _data->DefaultTree() : nullptr; }
  const std::vector<BootEntry> &BootEntries() const override { return _boot; }
  const std::string &BootReason() const override { return _reason; }
  int64_t ReadBoot(const BootEntry &, uint64_t, void *, size_t) const override { return -1; }
  int64_t ReadImage(uint64_t, void *, size_t) const override { return 0; }
  const Contents &TableOfContents() const override { return _toc; }
  uint64_t TrackWavSize(unsigned number) const override { return number == 2 || number == 3 ? 44 + number * 10 : 0; }
  int64_t ReadTrackWav(unsigned number, uint64_t offset, void *buffer, size_t count) const override {
    const uint64_t size = TrackWavSize(number);
    if (offset >= size)
      return 0;
    count = (size_t)std::min<uint64_t>(count, size - offset);
    std::memset(buffer, (int)number, count);
    return (int64_t)count;
  }

 private:
  const Disc *_data;
  Contents _toc;
  std::vector<TreeInfo> _none;
  std::vector<BootEntry> _boot;
  std::string _reason;
};

}  // namespace

TEST(SourceAudio, TheTrackFolderStandsBesideTheTreeAndReadsEachTrack) {
  MemoryDisc data = OpenBytes(SmallIso());
  ASSERT_TRUE(data.disc);
  const AudioDisc mixed(data.disc.get());
  std::unique_ptr<Tree> t = TreeWithTracks(mixed, mixed.DefaultTree());
  ASSERT_TRUE(t);
  // The data tree whole, with the same bytes, and the folder after it.
  std::vector<std::string> expected = Listing(*mixed.DefaultTree());
  expected.push_back("d tracks 0");
  expected.push_back("f tracks/track02.wav 64");
  expected.push_back("f tracks/track03.wav 74");
  EXPECT_EQ(Listing(*t), expected);
  const Entry *big = t->Find("SUB/BIG.BIN");
  ASSERT_TRUE(big);
  EXPECT_EQ(ReadAll(*t, *big, 999), ReadAll(*mixed.DefaultTree(), *mixed.DefaultTree()->Find("SUB/BIG.BIN")));
  EXPECT_EQ(ReadAll(*t, *t->Find("tracks/track03.wav")), std::string(74, '\3'));

  const AudioDisc audioOnly(nullptr);
  std::unique_ptr<Tree> only = TreeWithTracks(audioOnly, nullptr);
  ASSERT_TRUE(only);
  EXPECT_EQ(Listing(*only),
            (std::vector<std::string>{"d tracks 0", "f tracks/track02.wav 64", "f tracks/track03.wav 74"}));
  // A disc without audio has no folder to show.
  EXPECT_FALSE(TreeWithTracks(*data.disc, data.disc->DefaultTree()));
}

TEST(SourceSectors, ALongReadNamesItsFirstDamagedBlockWhereverItLies) {
  // Long reads go in parts side by side: each part's damage counts, the
  // first in the file's order is named, the bytes come in order.
  const std::string big = Patterned(5 << 20, 11);
  iso_test::Built built =
      iso_test::BuildImage(iso_test::Node::Dir("", {iso_test::Node::File("BIG.BIN;1", big)}), iso_test::Options());
  std::vector<uint8_t> raw = raw_test::Wrap(built.bytes, Layout::Mode2Form1_2352);
  uint32_t first = 0;
  for (uint32_t b = 17; b * 2048 < built.bytes.size() && first == 0; b++)
    if (std::memcmp(built.bytes.data() + (size_t)b * 2048, big.data(), 2048) == 0)
      first = b;
  ASSERT_NE(first, 0u);
  const uint32_t late = first + 2200, later = first + 2400;  // both past the first part
  for (uint32_t b : {late, later})
    raw[raw_test::UserOffset(Layout::Mode2Form1_2352, b) + 7] ^= 0x10;
  MemoryDisc m = OpenBytes(raw);
  ASSERT_TRUE(m.disc);
  const Tree *t = m.disc->DefaultTree();
  const Entry *e = t->Find("BIG.BIN");
  ASSERT_TRUE(e);
  std::string got(big.size(), '\0');
  std::string why;
  ASSERT_EQ(t->Read(*e, 0, &got[0], got.size(), &why), (int64_t)big.size());
  EXPECT_EQ(why, "damaged sector at block " + std::to_string(late));
  std::string expected = big;
  for (uint32_t b : {late, later})
    expected[(size_t)(b - first) * 2048 + 7] ^= 0x10;
  EXPECT_TRUE(got == expected);
  // A read from inside a block that ends inside another.
  const size_t part = (size_t)(2300 * 2048 + 77);
  why.clear();
  ASSERT_EQ(t->Read(*e, 1000, &got[0], part, &why), (int64_t)part);
  EXPECT_EQ(why, "damaged sector at block " + std::to_string(late));
  EXPECT_EQ(got.compare(0, part, expected, 1000, part), 0);
}
