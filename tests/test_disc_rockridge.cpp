// Rock Ridge through the disc view on crafted images: relocated directories
// shown where they belong, kinds from PX, and refusals that leave the plain
// ISO 9660 tree served.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iterator>

#include "common/Utf8.h"
#include "support/DiscViewTest.h"
#include "support/IsoImageBuilder.h"
#include "support/SystemUseBuilder.h"
#include "support/TestPaths.h"

using namespace disc;
using namespace iso_test;
using disc_test::Listing;
using disc_test::OpenBytes;
using disc_test::ReadAll;

namespace {

// Finish puts the volume descriptors in blocks 16 and 17, so the root at 20 stands clear of them.
// The tests place their other blocks from 22 upward, below the 40 that Finish gives an image by
// default.
const uint32_t kRoot = 20;
// PX records a whole POSIX mode, file type included: 040000 marks a directory and 0100000 a
// regular file, with the permissions in the low bits.
const uint32_t kDirMode = 040755, kFileMode = 0100644;

// The "." record of a directory: its identifier is one zero byte, built with a count because the
// literal "\0" would make an empty string. In the root this record carries the SP and ER entries;
// elsewhere the system use may stay empty.
Record Self(uint32_t extent, Bytes8 su = {}) {
  Record r = DirRecord(std::string(1, '\0'), extent, kBlock);
  r.systemUse = std::move(su);
  return r;
}
// The ".." record, whose identifier is the single byte 1. In a relocated directory its system use
// holds PL, since the extent here names the directory that physically holds it.
Record Parent(uint32_t extent, Bytes8 su = {}) {
  Record r = DirRecord(std::string(1, '\1'), extent, kBlock);
  r.systemUse = std::move(su);
  return r;
}
// Replaces the record's system use rather than adding to it, so whatever a record needs is joined
// into one su beforehand.
Record With(Record r, Bytes8 su) {
  r.systemUse = std::move(su);
  return r;
}

// A primary volume whose root at kRoot declares Rock Ridge (plus what
// rootExtra adds to its "." record) and holds children; other blocks are
// put by the caller.
struct RrImage {
  Image image;
  // SP has to open the system use of the root's "." record, for that is where a reader looks for
  // it; ER follows, then rootExtra. The root is its own parent, so ".." names kRoot too. The
  // children keep the order they are given in.
  void Root(const std::vector<Record> &children, const Bytes8 &rootExtra = {}) {
    std::vector<Record> records = {Self(kRoot, Join({Sp(), Er("RRIP_1991A"), rootExtra})), Parent(kRoot)};
    records.insert(records.end(), children.begin(), children.end());
    image.PutDirectory(kRoot, records);
  }
  // Call this last, when the directories and file data are placed. The last block, 39 by default,
  // is named so that the image reaches the size its descriptor declares.
  std::vector<uint8_t> Finish(uint32_t blocks = 40) {
    VolumeFields v;
    v.volumeId = Bytes("RR");
    v.spaceSize = blocks;
    v.root = DirRecord(std::string(1, '\0'), kRoot, kBlock);
    image.PutVolume(16, v);
    image.PutTerminator(17);
    image.Block(blocks - 1);
    return image.Finish();
  }
};

// DIR stands for MOVED, which RR_MOVED holds beside keep.txt or alone.
std::vector<uint8_t> RelocationImage(bool keepFile) {
  // DIR is an empty file record whose CL names block 24, and its PX even says regular file. The
  // directory itself is recorded as MOVED in block 22, marked RE, and has a mode and owner of its
  // own (040700, 5, 6), so the test can tell which record the view took them from.
  RrImage rr;
  const uint32_t movedDir = 22, relocated = 24;
  rr.image.Put((uint64_t)25 * kBlock, "inside", 6);
  rr.image.Put((uint64_t)26 * kBlock, "keep", 4);
  rr.Root({With(FileRecord("DIR", 0, 0), Join({Nm(0, "deep dir"), Cl(relocated), Px(kFileMode, 1, 0, 0)})),
           With(DirRecord("RR_MOVED", movedDir, kBlock), Join({Nm(0, "rr_moved"), Px(kDirMode, 3, 0, 0)}))});
  std::vector<Record> moved = {Self(movedDir), Parent(kRoot),
                               With(DirRecord("MOVED", relocated, kBlock),
                                    Join({Nm(0, "moved"), Re(), Px(040700, 2, 5, 6)}))};
  if (keepFile)
    moved.push_back(With(FileRecord("KEEP.TXT;1", 26, 4), Join({Nm(0, "keep.txt"), Px(kFileMode, 1, 0, 0)})));
  rr.image.PutDirectory(movedDir, moved);
  // The ".." extent leads to RR_MOVED, where the directory lies, while PL gives the root, where it
  // belongs.
  rr.image.PutDirectory(relocated, {Self(relocated), Parent(movedDir, Pl(kRoot)),
                                    With(FileRecord("F.TXT;1", 25, 6), Join({Nm(0, "f.txt"), Px(kFileMode, 1, 0, 0)}))});
  return rr.Finish();
}

// Covers both ends of a relocation: the directory appears at its CL record, and the holding
// directory stays only if something else is left in it.
TEST(DiscRockRidge, ARelocatedDirectoryStandsWhereItBelongsAndRrMovedGoesWhenEmptied) {
  auto alone = OpenBytes(RelocationImage(false));
  ASSERT_TRUE(alone.disc);
  const Tree *t = alone.disc->GetTree(TreeKind::RockRidge);
  ASSERT_TRUE(t);
  EXPECT_EQ(alone.disc->DefaultTree(), t);
  // The name comes from the NM beside CL, not from "moved" in the holding directory, and rr_moved
  // is gone because MOVED was all it held.
  EXPECT_EQ(Listing(*t), (std::vector<std::string>{"d deep dir 0", "f deep dir/f.txt 6"}));
  const Entry *dir = t->Find("deep dir");
  // Mode and owner are those of the record marked RE; the placeholder's PX would have given 0644
  // and owner 0.
  EXPECT_EQ(dir->mode, 0700u);
  EXPECT_EQ(dir->uid, 5u);
  EXPECT_EQ(ReadAll(*t, *t->Find("deep dir/f.txt")), "inside");

  // With keep.txt beside MOVED, rr_moved stays and lists that file, but "moved" is not listed
  // under it a second time.
  auto kept = OpenBytes(RelocationImage(true));
  ASSERT_TRUE(kept.disc);
  EXPECT_EQ(Listing(*kept.disc->GetTree(TreeKind::RockRidge)),
            (std::vector<std::string>{"d deep dir 0", "f deep dir/f.txt 6", "d rr_moved 0", "f rr_moved/keep.txt 4"}));
  // The plain tree shows the records as they are.
  EXPECT_EQ(Listing(*kept.disc->GetTree(TreeKind::Iso9660)),
            (std::vector<std::string>{"f DIR 0", "d RR_MOVED 0", "d RR_MOVED/MOVED 0", "f RR_MOVED/MOVED/F.TXT 6",
                                      "f RR_MOVED/KEEP.TXT 4"}));
}

// A relocated directory that holds the CL record of another, as a tree
// more than twice the depth limit is written; and a second CL record that
// names a directory already shown.
TEST(DiscRockRidge, RelocationsInsideRelocatedDirectoriesAndTwiceNamed) {
  // Both relocated directories lie side by side in RR_MOVED, yet the second belongs inside the
  // first: record B in block 24 has a CL to block 28. Records A and Z both name block 24, so
  // whichever is taken first gets the directory.
  RrImage rr;
  const uint32_t movedDir = 22, first = 24, second = 28;
  rr.image.Put((uint64_t)25 * kBlock, "inside", 6);
  rr.image.Put((uint64_t)26 * kBlock, "keep", 4);
  rr.Root({With(FileRecord("A", 0, 0), Join({Nm(0, "a"), Cl(first), Px(kFileMode, 1, 0, 0)})),
           With(DirRecord("RR_MOVED", movedDir, kBlock), Join({Nm(0, "rr_moved"), Px(kDirMode, 4, 0, 0)})),
           With(FileRecord("Z", 0, 0), Join({Nm(0, "again"), Cl(first), Px(kFileMode, 1, 0, 0)}))});
  rr.image.PutDirectory(movedDir, {Self(movedDir), Parent(kRoot),
                                   With(DirRecord("M1", first, kBlock), Join({Nm(0, "m1"), Re(), Px(kDirMode, 2, 0, 0)})),
                                   With(DirRecord("M2", second, kBlock), Join({Nm(0, "m2"), Re(), Px(040700, 2, 7, 0)}))});
  rr.image.PutDirectory(first, {Self(first), Parent(movedDir, Pl(kRoot)),
                                With(FileRecord("F.TXT;1", 25, 6), Join({Nm(0, "f.txt"), Px(kFileMode, 1, 0, 0)})),
                                With(FileRecord("B", 0, 0), Join({Nm(0, "b"), Cl(second), Px(kFileMode, 1, 0, 0)}))});
  // PL names block 24, the directory that holds B, although ".." still leads to RR_MOVED in block
  // 22.
  rr.image.PutDirectory(second, {Self(second), Parent(movedDir, Pl(first)),
                                 With(FileRecord("G.TXT;1", 26, 4), Join({Nm(0, "g.txt"), Px(kFileMode, 1, 0, 0)}))});
  auto m = OpenBytes(rr.Finish());
  ASSERT_TRUE(m.disc);
  const Tree *t = m.disc->GetTree(TreeKind::RockRidge);
  ASSERT_TRUE(t);
  // A comes before Z and so takes the directory; "again" is left out. Once m1 and m2 have gone to
  // their places, rr_moved is empty and goes too.
  EXPECT_EQ(Listing(*t), (std::vector<std::string>{"d a 0", "f a/f.txt 6", "d a/b 0", "f a/b/g.txt 4"}));
  EXPECT_EQ(t->Find("a/b")->uid, 7u);
  EXPECT_EQ(ReadAll(*t, *t->Find("a/b/g.txt")), "keep");
  // Going up follows the shown tree: from b to a, not to the directory that holds b on the disc.
  EXPECT_EQ(t->Find("a/b/..")->name, "a");
  const TreeInfo *info = disc_test::InfoOf(*m.disc, TreeKind::RockRidge);
  ASSERT_TRUE(info);
  // The four entries are a, a/f.txt, a/b and a/b/g.txt; the root, rr_moved and the refused record
  // are not counted.
  EXPECT_EQ(info->entries, 4u);
  EXPECT_EQ(info->skipped, (std::vector<std::string>{"/again: relocated directory missing or shown twice"}));
}

// One record for each kind, with PX alone deciding between file, pipe, socket and device, since
// ISO 9660 itself records them all as files.
TEST(DiscRockRidge, KindsOwnersAndTargetsComeFromTheRecords) {
  RrImage rr;
  rr.image.Put((uint64_t)30 * kBlock, "data", 4);
  // 0104751 is a regular file with set-user-ID and 0751. The expected mode is 04751: the type bits
  // go into the kind, the set-user-ID bit stays. In the link, component flag 0x08 stands for the
  // root, so the target begins with one "/" and not two.
  rr.Root({With(FileRecord("F", 30, 4), Join({Nm(0, "file"), Px(0104751, 1, 1000, 100)})),
           With(FileRecord("L", 0, 0), Join({Nm(0, "link"), Px(0120777, 1, 0, 0),
                                              Sl(0, {SlComponent(0x08), SlComponent(0, "etc"), SlComponent(0, "x")})})),
           With(FileRecord("P", 0, 0), Join({Nm(0, "pipe"), Px(010600, 1, 0, 0)})),
           With(FileRecord("S", 0, 0), Join({Nm(0, "sock"), Px(0140600, 1, 0, 0)})),
           With(FileRecord("C", 0, 0), Join({Nm(0, "null"), Px(020666, 1, 0, 0), Pn(0, 0x103)}))});
  auto m = OpenBytes(rr.Finish());
  ASSERT_TRUE(m.disc);
  const Tree *t = m.disc->GetTree(TreeKind::RockRidge);
  ASSERT_TRUE(t);
  struct Case {
    const char *path;
    EntryKind kind;
    // Permission bits as the view gives them, without the file type.
    uint32_t mode;
  } cases[] = {{"file", EntryKind::File, 04751},    {"link", EntryKind::Symlink, 0777},
               {"pipe", EntryKind::Fifo, 0600},     {"sock", EntryKind::Socket, 0600},
               {"null", EntryKind::CharDevice, 0666}};
  for (const Case &c : cases) {
    const Entry *e = t->Find(c.path);
    ASSERT_TRUE(e) << c.path;
    EXPECT_EQ(e->kind, c.kind) << c.path;
    EXPECT_EQ(e->mode, c.mode) << c.path;
    EXPECT_TRUE(e->hasMode && e->hasOwner);
  }
  EXPECT_EQ(t->Find("file")->uid, 1000u);
  EXPECT_EQ(t->Find("file")->gid, 100u);
  EXPECT_EQ(ReadAll(*t, *t->Find("file")), "data");
  EXPECT_EQ(t->Find("link")->linkTarget, "/etc/x");
  // A link has no data of its own here, so its size is 0 and not the length of the target.
  EXPECT_EQ(t->Find("link")->size, 0u);
  // PN holds a zero high word and 0x103 in the low one, which splits into major 1 (0x103 >> 8) and
  // minor 3 (0x103 & 0xFF). The view keeps the major in the upper 32 bits.
  EXPECT_EQ(t->Find("null")->device, (uint64_t)1 << 32 | 3);
}

// The root declares Rock Ridge properly; only one file's continuation is broken. That is enough to
// refuse the whole Rock Ridge tree, while the plain one, which needs no system use, is still
// served.
TEST(DiscRockRidge, ABrokenChainRefusesRockRidgeAndLeavesIso9660Served) {
  struct Case {
    const char *what;
    // A CE gives block, offset and length. In "loop" it leads to 28 bytes in block 30, exactly one
    // CE entry, which leads to the same place again; in "outside" block 5000 lies far beyond the
    // image's 40.
    Bytes8 su;            // of the file's record
    bool blockLoops;      // block 30 holds a CE back to itself
    const char *reason;
  } cases[] = {
      {"loop", Join({Nm(0, "a"), Ce(30, 0, 28)}), true, "Rock Ridge: continuation area loop"},
      {"outside", Join({Nm(0, "a"), Ce(5000, 0, 100)}), false, "Rock Ridge: continuation area outside the image"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    RrImage rr;
    if (c.blockLoops)
      rr.image.Put((uint64_t)30 * kBlock, Ce(30, 0, 28));
    rr.Root({With(FileRecord("A.TXT;1", 0, 0), c.su)});
    auto m = OpenBytes(rr.Finish());
    ASSERT_TRUE(m.disc);
    // A refused tree still has its TreeInfo, which is where the reason is kept; GetTree gives null
    // for it.
    const TreeInfo *info = disc_test::InfoOf(*m.disc, TreeKind::RockRidge);
    ASSERT_TRUE(info);
    EXPECT_FALSE(info->served);
    EXPECT_EQ(info->reason, c.reason);
    EXPECT_EQ(m.disc->GetTree(TreeKind::RockRidge), nullptr);
    ASSERT_TRUE(m.disc->DefaultTree());
    EXPECT_EQ(m.disc->DefaultTree()->Kind(), TreeKind::Iso9660);
    EXPECT_NE(m.disc->DefaultTree()->Find("A.TXT"), nullptr);
  }
}

TEST(DiscRockRidge, AZisofsFileWithADamagedPointerIsListedButItsReadsFail) {
  RrImage rr;
  // The zisofs magic, then a header and a pointer table whose first
  // pointer points back inside the table.
  Bytes8 z = {0x37, 0xE4, 0x53, 0x96, 0xC9, 0xDB, 0xD6, 0x07};
  // With the 8 bytes of magic these 16 make a recorded length of 24, while ZF declares 100 bytes
  // uncompressed.
  const Bytes8 rest = {100, 0, 0, 0, 4, 15, 0, 0, 4, 0, 0, 0, 40, 0, 0, 0};
  z.insert(z.end(), rest.begin(), rest.end());
  rr.image.Put((uint64_t)30 * kBlock, z);
  rr.Root({With(FileRecord("Z", 30, (uint32_t)z.size()), Join({Nm(0, "z"), Px(kFileMode, 1, 0, 0), Zf(100)}))});
  auto m = OpenBytes(rr.Finish());
  ASSERT_TRUE(m.disc);
  const Tree *t = m.disc->GetTree(TreeKind::RockRidge);
  ASSERT_TRUE(t);
  const Entry *e = t->Find("z");
  ASSERT_TRUE(e);
  // The listed size is the uncompressed 100, not the 24 bytes recorded. The damage shows only when
  // the data is read, so the tree opens and lists as usual.
  EXPECT_EQ(e->size, 100u);
  char buffer[16];
  std::string reason;
  EXPECT_EQ(t->Read(*e, 0, buffer, sizeof buffer, &reason), -1);
  EXPECT_EQ(reason, "zisofs: damaged compressed data");
}

// The view promises UTF-8: NM, SL and plain identifiers that are not UTF-8
// (an overlong "/", surrogates, values past U+10FFFF, cut sequences) come
// out as Latin-1, whole, and UTF-8 ones unchanged.
TEST(DiscRockRidge, NamesAndTargetsThatAreNotUtf8ComeOutAsLatin1) {
  // The first five are malformed and the last is valid, to show that good UTF-8 is left alone. The
  // literal before "b" is split because b is a hex digit and would be taken into the \xAF escape.
  const std::vector<std::string> names = {"\xE0\x80\xAF", "a\xED\xA0\x80", "\xF4\x90\x80\x80", "cut\xE2\x82",
                                          "\xC0\xAF" "b", "caf\xC3\xA9"};
  RrImage rr;
  std::vector<Record> children;
  for (size_t i = 0; i < names.size(); i++) {
    // A letter from A to F in front makes the plain identifiers distinct and puts them in order,
    // ahead of "L" below.
    const std::string plain = std::string(1, (char)('A' + i)) + names[i];
    children.push_back(With(FileRecord(plain, 0, 0), Join({Nm(0, names[i]), Px(kFileMode, 1, 0, 0)})));
  }
  children.push_back(With(FileRecord("L", 0, 0), Join({Nm(0, "link"), Px(0120777, 1, 0, 0),
                                                       Sl(0, {SlComponent(0, "\xE0\x80\xAF"), SlComponent(0, "x")})})));
  rr.Root(children);
  auto m = OpenBytes(rr.Finish());
  ASSERT_TRUE(m.disc);
  const Tree *t = m.disc->GetTree(TreeKind::RockRidge);
  ASSERT_TRUE(t);
  for (const std::string &name : names) {
    // As Latin-1 every byte becomes a character: E0 80 AF gives U+00E0, U+0080, U+00AF, six bytes
    // in UTF-8.
    const std::string shown = utf8::ValidOrLatin1(name);
    EXPECT_TRUE(utf8::IsValid(shown)) << shown;
    EXPECT_NE(t->Find(shown), nullptr) << shown;
  }
  EXPECT_NE(t->Find("caf\xC3\xA9"), nullptr);
  // The raw bytes find nothing, since the tree holds the converted name.
  EXPECT_EQ(t->Find("\xE0\x80\xAF"), nullptr);
  ASSERT_NE(t->Find("link"), nullptr);
  EXPECT_EQ(std::string(t->Find("link")->linkTarget), utf8::ValidOrLatin1("\xE0\x80\xAF") + "/x");
  const Tree *plain = m.disc->GetTree(TreeKind::Iso9660);
  ASSERT_TRUE(plain);
  for (const std::string &path : Listing(*plain))
    EXPECT_TRUE(utf8::IsValid(path)) << path;
  EXPECT_NE(plain->Find(utf8::ValidOrLatin1("A\xE0\x80\xAF")), nullptr);
}

// The same on an image xorriso made: its NM entry for "Mixed Case File.TXT"
// patched to begin with an overlong "/" still lists as UTF-8.
TEST(DiscRockRidge, AMasteredNamePatchedToAnOverlongSlashListsAsUtf8) {
  // A file that cannot be opened leaves bytes empty, which the assertion below reports.
  std::ifstream in(TestImagePath("rr-xorriso.iso"), std::ios::binary);
  std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  ASSERT_FALSE(bytes.empty());
  const std::string name = "Mixed Case File.TXT";
  // NM, its length, version 1, no flags, then the name (RRIP 1.12 4.1.4).
  std::string entry = std::string("NM") + (char)(5 + name.size()) + '\1' + '\0' + name;
  auto at = std::search(bytes.begin(), bytes.end(), entry.begin(), entry.end());
  ASSERT_NE(at, bytes.end());
  // The five bytes skipped are the signature, length, version and flags.
  const size_t name0 = (size_t)(at - bytes.begin()) + 5;
  // Three bytes replace the three of "Mix", so the entry's length, 5 + 19 = 24, still holds and
  // nothing after it moves.
  bytes[name0] = 0xE0, bytes[name0 + 1] = 0x80, bytes[name0 + 2] = 0xAF;
  const std::string patched = "\xE0\x80\xAF" + name.substr(3);
  auto m = OpenBytes(bytes);
  ASSERT_TRUE(m.disc);
  const Tree *t = m.disc->GetTree(TreeKind::RockRidge);
  ASSERT_TRUE(t);
  for (const std::string &path : Listing(*t))
    EXPECT_TRUE(utf8::IsValid(path)) << path;
  EXPECT_NE(t->Find(utf8::ValidOrLatin1(patched)), nullptr);
}

}  // namespace
