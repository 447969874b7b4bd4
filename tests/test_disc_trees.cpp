// The disc view over crafted images: which trees it finds and serves, the
// names, sizes, dates and bytes of their entries, look-up by path, and
// reads from many threads.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <functional>
#include <thread>

#include "support/DiscViewTest.h"
#include "support/IsoImageBuilder.h"
#include "support/TestPaths.h"
#include "support/UdfImageBuilder.h"

using namespace disc;
using disc_test::InfoOf;
using disc_test::OpenBytes;
using disc_test::ReadAll;

namespace {

// The same nodes feed the plain and the Joliet tree. ";1" is the ISO 9660 version suffix, which
// the view leaves off, as it does the bare dot of "NOEXT.". B.BIN, at 5000 bytes, needs three
// blocks of 2048, and the last name starts with a character outside the BMP.
iso_test::Node SampleTree() {
  using iso_test::Node;
  return Node::Dir("", {Node::File("A.TXT;1", "alpha"), Node::File("NOEXT.;1", "x"),
                        Node::Dir("SUB", {Node::File("B.BIN;1", std::string(5000, 'b'))}),
                        Node::File("\xF0\x9D\x84\x9E MUSIC.TXT;1", "clef")});
}

// Both trees describe the same files, so the test reads through each of them and checks that the
// path given back is the one asked for.
TEST(DiscTrees, PrimaryAndJolietAreBothServedWithTheirOwnNames) {
  iso_test::Options o;
  o.joliet = true;
  o.volumeId = "LABEL";
  auto m = OpenBytes(iso_test::BuildImage(SampleTree(), o).bytes);
  ASSERT_TRUE(m.disc) << m.result.message;
  ASSERT_TRUE(InfoOf(*m.disc, TreeKind::Joliet) && InfoOf(*m.disc, TreeKind::Iso9660));
  EXPECT_TRUE(InfoOf(*m.disc, TreeKind::Joliet)->served);
  EXPECT_EQ(InfoOf(*m.disc, TreeKind::Iso9660)->label, "LABEL");
  // No TreeInfo at all means the image shows no sign of that file system; one that is there but
  // refused has a TreeInfo with served false.
  EXPECT_EQ(InfoOf(*m.disc, TreeKind::Udf), nullptr);
  // Joliet is preferred to plain ISO 9660 when both are served.
  EXPECT_EQ(m.disc->DefaultTree(), m.disc->GetTree(TreeKind::Joliet));

  struct Case {
    TreeKind kind;
    const char *path;
    // Null stands for the 5000 bytes of SUB/B.BIN.
    const char *data;
  } cases[] = {
      {TreeKind::Iso9660, "A.TXT", "alpha"},
      {TreeKind::Iso9660, "NOEXT", "x"},
      {TreeKind::Joliet, "A.TXT", "alpha"},
      // A character outside the BMP, as a surrogate pair in UCS-2.
      {TreeKind::Joliet, "\xF0\x9D\x84\x9E MUSIC.TXT", "clef"},
      {TreeKind::Joliet, "SUB/B.BIN", nullptr},
  };
  for (const Case &c : cases) {
    const Tree *t = m.disc->GetTree(c.kind);
    ASSERT_TRUE(t);
    const Entry *e = t->Find(c.path);
    ASSERT_TRUE(e) << TreeKindName(c.kind) << " " << c.path;
    EXPECT_EQ(t->PathOf(*e), c.path);
    EXPECT_EQ(ReadAll(*t, *e, 3), c.data ? c.data : std::string(5000, 'b'));
  }
}

// Plain ISO 9660 names are recorded in upper case, so a lower-case path is still found there;
// Joliet names keep their case and must match exactly.
TEST(DiscTrees, FindFoldsAsciiCaseOnPlainIso9660Only) {
  iso_test::Options o;
  o.joliet = true;
  auto m = OpenBytes(iso_test::BuildImage(SampleTree(), o).bytes);
  ASSERT_TRUE(m.disc);
  const Tree *plain = m.disc->GetTree(TreeKind::Iso9660);
  const Tree *joliet = m.disc->GetTree(TreeKind::Joliet);
  // Beside case, the paths try the steps that are no names: doubled slashes and "." are passed
  // over, ".." goes up and stays at the root when there is nothing above. A file cannot be stepped
  // into, so "A.TXT/x" finds nothing, while the empty path does find an entry.
  struct Case {
    const char *path;
    bool plain, joliet;
  } cases[] = {
      {"sub/b.bin", true, false},    {"/SUB//./B.BIN", true, true}, {"SUB/../A.TXT", true, true},
      {"../../A.TXT", true, true},   {"A.TXT/x", false, false},     {"SUB/NONE", false, false},
      {"", true, true},
  };
  for (const Case &c : cases) {
    EXPECT_EQ(plain->Find(c.path) != nullptr, c.plain) << c.path;
    EXPECT_EQ(joliet->Find(c.path) != nullptr, c.joliet) << c.path;
  }
}

TEST(DiscTrees, APathLeadsThroughTheDirectoryOfANameRecordedTwice) {
  using iso_test::Node;
  // The file is recorded ahead of the directory of the same name, so a look-up that stopped at the
  // first match would never reach X.TXT.
  const Node root = Node::Dir("", {Node::File("SUB", "file"), Node::Dir("SUB", {Node::File("X.TXT;1", "inner")})});
  auto m = OpenBytes(iso_test::BuildImage(root).bytes);
  ASSERT_TRUE(m.disc);
  const Tree *t = m.disc->GetTree(TreeKind::Iso9660);
  ASSERT_TRUE(t);
  ASSERT_TRUE(t->Find("SUB"));
  // A bare name gives the first record, the file. A trailing slash, or anything after it, asks for
  // a directory and passes the file over.
  EXPECT_EQ(t->Find("SUB")->kind, EntryKind::File);
  EXPECT_EQ(t->Find("SUB/")->kind, EntryKind::Directory);
  ASSERT_TRUE(t->Find("sub/x.txt"));
  EXPECT_EQ(ReadAll(*t, *t->Find("SUB/X.TXT")), "inner");
}

// Directory records of one file in three extents, or of a run that does
// not end, placed by hand.
std::vector<uint8_t> MultiExtentImage(bool completeRun) {
  using namespace iso_test;
  // The file's data fills blocks 22 and 23 with '1' and '2' and ends with three bytes in block 24,
  // so a misplaced or missing extent shows in the bytes read.
  Image image;
  const uint32_t root = 20, data = 22;
  image.Put((uint64_t)data * kBlock, std::string(iso_test::kBlock, '1').data(), kBlock);
  image.Put((uint64_t)(data + 1) * kBlock, std::string(iso_test::kBlock, '2').data(), kBlock);
  image.Put((uint64_t)(data + 2) * kBlock, "333", 3);
  std::vector<Record> records = {DirRecord(std::string(1, '\0'), root, kBlock),
                                 DirRecord(std::string(1, '\1'), root, kBlock)};
  Record part = FileRecord("BIG.DAT;1", data, kBlock);
  // 0x80 is the multi-extent flag: the file goes on in the next directory record. The same record
  // is then pushed again with a new extent, as the name has to be equal throughout the run.
  part.flags = 0x80;
  records.push_back(part);
  part.extent = data + 1;
  records.push_back(part);
  part.extent = data + 2;
  part.length = 3;
  // A complete run ends with a record whose flag is clear. With the flag left set the run promises
  // a further record, but the next one is NEXT.TXT, another file.
  part.flags = completeRun ? 0 : 0x80;
  records.push_back(part);
  // NEXT.TXT shares block 24 with the end of BIG.DAT; only its name matters here.
  records.push_back(FileRecord("NEXT.TXT;1", data + 2, 3));
  image.PutDirectory(root, records);
  VolumeFields v;
  v.volumeId = Bytes("MULTI");
  v.spaceSize = 26;
  v.root = DirRecord(std::string(1, '\0'), root, kBlock);
  image.PutVolume(16, v);
  image.PutTerminator(17);
  // Block 25 is the last of the 26 that spaceSize declares.
  image.Block(25);
  return image.Finish();
}

// Joining records is right only if the run is known to end; otherwise the view shows them one by
// one instead of claiming a size it cannot vouch for.
TEST(DiscTrees, AFileInSeveralExtentsIsOneEntryOnlyWhenItsRunIsComplete) {
  auto whole = OpenBytes(MultiExtentImage(true));
  ASSERT_TRUE(whole.disc);
  const Tree *t = whole.disc->GetTree(TreeKind::Iso9660);
  ASSERT_TRUE(t);
  // 2048 + 2048 + 3 = 4099 bytes in one entry.
  EXPECT_EQ(disc_test::Listing(*t), (std::vector<std::string>{"f BIG.DAT 4099", "f NEXT.TXT 3"}));
  const Entry *big = t->Find("BIG.DAT");
  EXPECT_EQ(ReadAll(*t, *big, 1000), std::string(iso_test::kBlock, '1') + std::string(iso_test::kBlock, '2') + "333");
  char tail[8] = {};
  // Offset 4096 is the start of the third extent. Eight bytes are asked for but three are left, so
  // the read returns 3 and not an error.
  EXPECT_EQ(t->Read(*big, 4096, tail, sizeof tail), 3);

  auto broken = OpenBytes(MultiExtentImage(false));
  ASSERT_TRUE(broken.disc);
  EXPECT_EQ(disc_test::Listing(*broken.disc->GetTree(TreeKind::Iso9660)),
            (std::vector<std::string>{"f BIG.DAT 2048", "f BIG.DAT 2048", "f BIG.DAT 3", "f NEXT.TXT 3"}));
}

// 2021-03-04 05:06:07 as recorded, in each zone.
TEST(DiscTrees, UdfDatesAreTakenInTheirRecordedZone) {
  const int64_t recorded = 1614834367;  // 2021-03-04 05:06:07 UTC
  struct Case {
    // The top four bits are the type, 1 for local time; the low twelve are the zone as signed
    // minutes from UTC. -300 is kept as 0xED4, so New York's field reads 0x1ED4.
    uint16_t typeAndZone;
    // UTC is the recorded time less the zone: five hours later for -300, nine hours earlier for
    // 540. -2047 says that no zone was given and type 0 is UTC already, so both leave the time as
    // recorded.
    int64_t utc;
  } cases[] = {
      {(uint16_t)(0x1000 | (-300 & 0xFFF)), recorded + 5 * 3600},
      {(uint16_t)(0x1000 | 540), recorded - 9 * 3600},
      {(uint16_t)(0x1000 | (-2047 & 0xFFF)), recorded},
      {0x0000, recorded},
  };
  for (const Case &c : cases) {
    udf_image::Volume v;
    udf_image::Node root = udf_image::Dir(u"", {udf_image::File(u"a.txt", "hello")});
    root.children[0].modified.typeAndZone = c.typeAndZone;
    // The root gets the same zone, since directories' dates go through the view as well.
    root.modified.typeAndZone = c.typeAndZone;
    v.fileSet.rootBlock = udf_image::AddTree(v, root);
    auto m = OpenBytes(v.Build());
    ASSERT_TRUE(m.disc);
    const Tree *t = m.disc->GetTree(TreeKind::Udf);
    ASSERT_TRUE(t);
    const Entry *a = t->Find("a.txt");
    ASSERT_TRUE(a);
    EXPECT_TRUE(a->modified.valid);
    EXPECT_EQ(a->modified.seconds, c.utc) << std::hex << c.typeAndZone;
    EXPECT_EQ(t->Root().modified.seconds, c.utc);
  }
}

// Three ways a UDF file can differ from a plain run of blocks: data kept inside the file entry, a
// gap that was not recorded, and one file under several names.
TEST(DiscTrees, UdfServesInlineSparseAndSharedFiles) {
  using namespace udf_image;
  Volume v;
  const uint32_t root = v.AllocBlocks(1);
  const uint32_t inlineFile = v.AllocBlocks(1);
  FileEntry in;
  // Inline data lies in the file entry's own block, so this file has no extent to point to.
  in.alloc = Alloc::Inline;
  in.inlineData = Bytes{'i', 'n', 'l'};
  in.size = 3;
  v.PutBlocks(inlineFile, MakeFileEntry(in, v.BlockSize(), inlineFile));
  const uint32_t dataBlock = v.AllocBlocks(1);
  v.PutBlocks(dataBlock, Bytes(2048, 'd'));
  FileEntry sparse;
  sparse.size = 2048 + 1000 + 10;
  // Of 3058 bytes, the middle 1000 have no block behind them and must read as zeros. The last ten
  // come from the start of the same block as the first 2048, so extents may repeat a block.
  sparse.extents = {Extent{2048, dataBlock}, Extent{1000, 0, 0, kNotRecorded}, Extent{10, dataBlock}};
  const uint32_t sparseFile = v.AllocBlocks(1);
  v.PutBlocks(sparseFile, MakeFileEntry(sparse, v.BlockSize(), sparseFile));
  // Four names share two file entries. The hidden flag belongs to the directory's record of a
  // name, so "link" is hidden while "sparse", the same file, is not.
  v.PutDirectory(root, {v.ParentEntry(root), v.Entry(u"inline", inlineFile), v.Entry(u"sparse", sparseFile),
                        v.Entry(u"link", sparseFile, kCharHidden), v.Entry(u"\u65e5\u672c", inlineFile)});
  v.fileSet.rootBlock = root;
  auto m = OpenBytes(v.Build());
  ASSERT_TRUE(m.disc);
  const Tree *t = m.disc->GetTree(TreeKind::Udf);
  ASSERT_TRUE(t);
  EXPECT_EQ(m.disc->DefaultTree(), t);
  EXPECT_EQ(ReadAll(*t, *t->Find("inline")), "inl");
  EXPECT_EQ(ReadAll(*t, *t->Find("\xE6\x97\xA5\xE6\x9C\xAC")), "inl");
  const Entry *s = t->Find("sparse");
  const Entry *link = t->Find("link");
  ASSERT_TRUE(s && link);
  EXPECT_EQ(ReadAll(*t, *s, 700), std::string(2048, 'd') + std::string(1000, '\0') + std::string(10, 'd'));
  // Neither lies in the image as it is read.
  uint64_t at;
  // Inline data and a file with a gap are both refused as a run: a caller copying straight from
  // the image would otherwise get wrong bytes for the gap.
  EXPECT_FALSE(t->ImageRun(*t->Find("inline"), &at));
  EXPECT_FALSE(t->ImageRun(*s, &at));
  EXPECT_FALSE(s->hidden);
  EXPECT_TRUE(link->hidden);
  // Two names of one file entry share a key other than 0, and different files have different keys.
  EXPECT_NE(s->dataKey, 0u);
  EXPECT_EQ(s->dataKey, link->dataKey);
  EXPECT_NE(s->dataKey, t->Find("inline")->dataKey);
}

// The records behind the table are dropped as it fills; entries that come
// back to them late (a hard link, a directory reached twice) still read
// theirs, past many blocks of other entries.
TEST(DiscTrees, UdfEntriesMadeLateFromEarlyRecordsKeepTheirNamesAndBytes) {
  using namespace udf_image;
  // The layout makes the reader come back: "sub" is filled first, then 700 files follow in the
  // root, and only after them do "again" and "late" lead back to the early records.
  Volume v;
  const uint32_t root = v.AllocBlocks(1);
  const uint32_t sub = v.AllocBlocks(1);
  const int kEach = 700;
  // Gives names such as "f007", four characters that fit the buffer with their ending zero. Each
  // file holds its own name as data, so a mixed-up record shows as wrong bytes.
  auto name = [](char prefix, int i) {
    char text[8];
    std::snprintf(text, sizeof text, "%c%03d", prefix, i);
    return std::string(text);
  };
  std::vector<Fid> subEntries = {v.ParentEntry(root)}, rootEntries = {v.ParentEntry(root)};
  // Keeps the block of f000's file entry, which "late" names once more at the end of the root.
  uint32_t first = 0;
  for (int i = 0; i < kEach; i++) {
    const std::string f = name('f', i);
    const uint32_t block = v.AddFile(Bytes(f.begin(), f.end()));
    if (i == 0)
      first = block;
    subEntries.push_back(v.Entry(std::u16string(f.begin(), f.end()), block));
  }
  v.PutDirectory(sub, subEntries);
  rootEntries.push_back(v.Entry(u"sub", sub, kCharDir));
  for (int i = 0; i < kEach; i++) {
    const std::string g = name('g', i);
    rootEntries.push_back(v.Entry(std::u16string(g.begin(), g.end()), v.AddFile(Bytes(g.begin(), g.end()))));
  }
  rootEntries.push_back(v.Entry(u"again", sub, kCharDir));
  rootEntries.push_back(v.Entry(u"late", first));
  v.PutDirectory(root, rootEntries);
  v.fileSet.rootBlock = root;
  auto m = OpenBytes(v.Build());
  ASSERT_TRUE(m.disc);
  const Tree *t = m.disc->GetTree(TreeKind::Udf);
  ASSERT_TRUE(t);
  // 700 under sub, 700 in the root and 700 again under again make 2100; sub, again and late bring
  // it to 2103. The root is not counted.
  EXPECT_EQ(InfoOf(*m.disc, TreeKind::Udf)->entries, (uint64_t)(3 * kEach + 3));
  // Every seventh index is enough to reach across the whole range without looking up all 2100
  // paths.
  for (int i = 0; i < kEach; i += 7)
    for (const std::string &path : {"sub/" + name('f', i), name('g', i), "again/" + name('f', i)}) {
      const Entry *e = t->Find(path);
      ASSERT_TRUE(e) << path;
      // The last four characters of the path are the file's name, and so its contents.
      EXPECT_EQ(ReadAll(*t, *e), path.substr(path.size() - 4)) << path;
    }
  const Entry *late = t->Find("late");
  ASSERT_TRUE(late);
  EXPECT_EQ(ReadAll(*t, *late), "f000");
  EXPECT_EQ(late->dataKey, t->Find("again/f000")->dataKey);
}

// The reader records a directory's entries with its subdirectories'
// entries between them; the view still lists each directory's children in
// recorded order, every entry found again by its id and its path, and the
// entries left out named in the reader's order, each time their directory
// is reached.
TEST(DiscTrees, UdfChildrenAmongGrandchildrenKeepTheirOrderIdsAndPaths) {
  using namespace udf_image;
  Volume v;
  // The directories' blocks are taken before any contents exist, because their entries and ".."
  // records name one another's blocks.
  const uint32_t root = v.AllocBlocks(1), a = v.AllocBlocks(1), a2 = v.AllocBlocks(1), c = v.AllocBlocks(1);
  const auto file = [&v](const std::string &text) { return v.AddFile(Bytes(text.begin(), text.end())); };
  // A file entry whose tag fails its CRC cannot be read, so names that lead to it must be left out
  // and reported.
  FileEntry damaged;
  damaged.fault = TagFault::Crc;
  const uint32_t bad = v.AllocBlocks(1);
  v.PutBlocks(bad, MakeFileEntry(damaged, v.BlockSize(), bad));
  // Kept in a variable, since c's "late" names this file a second time.
  const uint32_t a1 = file("a1");
  v.PutDirectory(a2, {v.ParentEntry(a), v.Entry(u"x", file("x")), v.Entry(u"bad", bad)});
  // a2 stands between two files, so its children come between a1 and a3 in the reader's records,
  // though they must not show up among a's children.
  v.PutDirectory(a, {v.ParentEntry(root), v.Entry(u"a1", a1), v.Entry(u"a2", a2, kCharDir), v.Entry(u"a3", file("a3"))});
  // More files than one block of the reader's records, so that some are
  // freed while the table grows.
  std::vector<Fid> cEntries = {v.ParentEntry(root)};
  // Paths in the order the walk below visits them: a directory, then what it holds, then its next
  // sibling. With those added further down there are 614.
  std::vector<std::string> expected = {"a", "a/a1", "a/a2", "a/a2/x", "a/a3", "b", "c"};
  for (int i = 0; i < 600; i++) {
    char name[8];
    std::snprintf(name, sizeof name, "c%03d", i);
    cEntries.push_back(v.Entry(std::u16string(name, name + 4), file(name)));
    expected.push_back(std::string("c/") + name);
  }
  // After 600 others, this name goes back to a file met early on.
  cEntries.push_back(v.Entry(u"late", a1));
  v.PutDirectory(c, cEntries);
  // "again" names the directory a once more, and "e" leads to the damaged entry, so the root has a
  // child to leave out as well.
  v.PutDirectory(root, {v.ParentEntry(root), v.Entry(u"a", a, kCharDir), v.Entry(u"b", file("b")),
                        v.Entry(u"c", c, kCharDir), v.Entry(u"d", file("d")), v.Entry(u"again", a, kCharDir),
                        v.Entry(u"e", bad)});
  for (const char *path : {"c/late", "d", "again", "again/a1", "again/a2", "again/a2/x", "again/a3"})
    expected.push_back(path);
  v.fileSet.rootBlock = root;
  auto m = OpenBytes(v.Build());
  ASSERT_TRUE(m.disc);
  const Tree *t = m.disc->GetTree(TreeKind::Udf);
  ASSERT_TRUE(t);

  std::vector<std::string> paths;
  // One slot more than the entries expected, as the root takes an id too.
  std::vector<bool> seen(expected.size() + 1, false);
  // A std::function, so that the lambda can call itself by name.
  std::function<void(const Entry &)> walk = [&](const Entry &dir) {
    const std::vector<const Entry *> children = t->Children(dir);
    // The count covers only the children shown, without those left out.
    EXPECT_EQ(dir.childCount, children.size()) << t->PathOf(dir);
    for (const Entry *e : children) {
      const std::string path = t->PathOf(*e);
      paths.push_back(path);
      // The parent's id, the entry's own id and its path must all lead to the same entry. For
      // "again" this means entries of its own, although a's records are read twice.
      EXPECT_EQ(e->parent, dir.id) << path;
      EXPECT_EQ(t->Get(e->id), e) << path;
      EXPECT_EQ(t->Find(path), e) << path;
      ASSERT_LT(e->id, seen.size()) << path;
      // An id seen twice would mean that two places in the tree share one entry.
      EXPECT_FALSE(seen[e->id]) << path;
      seen[e->id] = true;
      if (e->kind == EntryKind::Directory)
        walk(*e);
      else
        EXPECT_EQ(ReadAll(*t, *e), e->name == "late" ? "a1" : std::string(e->name)) << path;
    }
  };
  walk(t->Root());
  EXPECT_EQ(paths, expected);
  EXPECT_EQ(InfoOf(*m.disc, TreeKind::Udf)->entries, expected.size());
  EXPECT_EQ(t->Find("c/late")->dataKey, t->Find("again/a1")->dataKey);

  // The root's records are all read before its subdirectories are entered, so "e" is reported
  // first. The damaged file in a2 is then named twice, once under a and once under again.
  const std::vector<std::string> &skipped = InfoOf(*m.disc, TreeKind::Udf)->skipped;
  ASSERT_EQ(skipped.size(), 3u);
  const char *skippedPaths[] = {"e: ", "a/a2/bad: ", "again/a2/bad: "};
  // rfind from position 0 tests for a prefix, leaving the wording of the reason after the path
  // open.
  for (size_t i = 0; i < 3; i++)
    EXPECT_EQ(skipped[i].rfind(skippedPaths[i], 0), 0u) << skipped[i];
}

TEST(DiscTrees, UdfEntriesCarryTheirPermissionsOwnersAndLinkCounts) {
  using namespace udf_image;
  Volume v;
  const uint32_t root = v.AllocBlocks(1);
  FileEntry owned;
  owned.uid = 1000;
  owned.gid = 100;
  // UDF gives each class five bits, not three: the owner's start at bit 10, the group's at 5, the
  // others' at 0. Only the low three of each are set here, and the view packs them into 0751.
  owned.permissions = 7u << 10 | 5u << 5 | 1u;  // rwx r-x --x
  owned.linkCount = 2;
  // Moves the attribute time alone, so that it can be told from the modification time.
  owned.attributed.hour = 9;
  const uint32_t a = v.AllocBlocks(1);
  v.PutBlocks(a, MakeFileEntry(owned, v.BlockSize(), a));
  FileEntry anonymous;  // owner and group recorded as unknown
  const uint32_t b = v.AllocBlocks(1);
  v.PutBlocks(b, MakeFileEntry(anonymous, v.BlockSize(), b));
  v.PutDirectory(root, {v.ParentEntry(root), v.Entry(u"owned", a), v.Entry(u"anonymous", b)});
  v.fileSet.rootBlock = root;
  auto m = OpenBytes(v.Build());
  ASSERT_TRUE(m.disc);
  const Tree *t = m.disc->GetTree(TreeKind::Udf);
  const Entry *o = t->Find("owned");
  ASSERT_TRUE(o);
  EXPECT_TRUE(o->hasMode && o->hasOwner);
  EXPECT_EQ(o->mode, 0751u);
  EXPECT_EQ(o->uid, 1000u);
  EXPECT_EQ(o->gid, 100u);
  EXPECT_EQ(o->links, 2u);
  // The change time comes from the attribute time. At hour 9 it is four hours, 14400 seconds, past
  // the modification time.
  EXPECT_EQ(o->changed.seconds - o->modified.seconds, 4 * 3600);
  EXPECT_FALSE(t->Find("anonymous")->hasOwner);
}

// Extraction looks for hard links only where the tree says some may be:
// a file of two links named twice must say so, and names that cannot be
// links of each other need not.
TEST(DiscTrees, UdfSaysWhetherFilesMayShareTheirData) {
  using namespace udf_image;
  struct Case {
    uint16_t links;
    bool twice;  // the one file named a second time
    bool mayShare;
  };
  // It takes both a link count above 1 and a second name. A count of 1 denies the link even when
  // the file is named twice, and a count of 2 with one name leaves nothing to link to.
  for (const Case c : {Case{2, true, true}, Case{1, true, false}, Case{2, false, false}}) {
    Volume v;
    const uint32_t root = v.AllocBlocks(1);
    const uint32_t dataBlock = v.AllocBlocks(1);
    v.PutBlocks(dataBlock, Bytes(100, 'x'));
    FileEntry linked;
    linked.size = 100;
    linked.extents = {Extent{100, dataBlock}};
    linked.linkCount = c.links;
    const uint32_t a = v.AllocBlocks(1);
    v.PutBlocks(a, MakeFileEntry(linked, v.BlockSize(), a));
    // "other" is a separate file that is always there, so the answer false is not merely that of a
    // tree with one file.
    std::vector<Fid> entries = {v.ParentEntry(root), v.Entry(u"a", a), v.Entry(u"other", v.AddFile(Bytes(5, 'o')))};
    if (c.twice)
      entries.push_back(v.Entry(u"b", a));
    v.PutDirectory(root, entries);
    v.fileSet.rootBlock = root;
    auto m = OpenBytes(v.Build());
    ASSERT_TRUE(m.disc);
    const Tree *t = m.disc->GetTree(TreeKind::Udf);
    ASSERT_TRUE(t);
    EXPECT_EQ(t->MayShareData(), c.mayShare) << c.links << " " << c.twice;
  }
}

TEST(DiscTrees, ManyThreadsReadOneFileAtOnce) {
  using namespace udf_image;
  std::string data(300000, '\0');
  // i * 7 alone would repeat every 256 bytes; i / 251 shifts the pattern on, so bytes read from
  // the wrong offset are noticed. Byte 0 is 0, but byte 256 is 1792 + 1, which is 1.
  for (size_t i = 0; i < data.size(); i++)
    data[i] = (char)(i * 7 + i / 251);
  Volume v;
  Node root = Dir(u"", {File(u"f", data)});
  // Three parts that add up to the 300000 bytes, so reads have to cross from one to the next.
  root.children[0].partSizes = {100000, 120000, 80000};
  v.fileSet.rootBlock = AddTree(v, root);
  const std::string path = testing::TempDir() + "disc_threads.img";
  ASSERT_TRUE(WriteImage(path, v.Build()));
  OpenResult result;
  auto d = Disc::Open(path, &result);
  ASSERT_TRUE(d) << result.message;
  const Tree *t = d->GetTree(TreeKind::Udf);
  const Entry *f = t->Find("f");
  ASSERT_TRUE(f);
  std::vector<std::thread> threads;
  // One slot for each thread, so they can count their failures without a lock. The vector has its
  // full size before they start and is not resized.
  std::vector<int> bad(8, 0);
  for (int k = 0; k < 8; k++)
    threads.emplace_back([&, k] {
      std::vector<char> buffer(4093);
      // Thread k starts at k * 977 and steps by 32744, so neighbours overlap: thread 0 reads bytes
      // 0 to 4092 while thread 1 starts at 977.
      for (uint64_t at = (uint64_t)k * 977; at < data.size(); at += 8 * 4093) {
        const int64_t n = t->Read(*f, at, buffer.data(), buffer.size());
        // The last read may be cut short by the end of the file: thread 2 comes to offset 296650,
        // where 3350 bytes are left.
        const size_t want = std::min(buffer.size(), data.size() - (size_t)at);
        if (n != (int64_t)want || std::memcmp(buffer.data(), data.data() + at, want) != 0)
          bad[(size_t)k]++;
      }
    });
  // The counts may be looked at only after all threads have ended.
  for (std::thread &th : threads)
    th.join();
  EXPECT_EQ(bad, std::vector<int>(8, 0));
  std::remove(path.c_str());
}

// Trees are read on first use; threads asking at once get one tree each.
TEST(DiscTrees, ThreadsAskingForTreesAtOnceShareOneReading) {
  OpenResult result;
  auto d = Disc::Open(SourcePath("samples/sample.iso"), &result);
  ASSERT_TRUE(d) << result.message;
  const TreeKind kinds[] = {TreeKind::Udf, TreeKind::RockRidge, TreeKind::Joliet, TreeKind::Iso9660};
  // The outer vector is sized beforehand and each thread appends only to its own inner one.
  std::vector<std::vector<const Tree *>> seen(8);
  std::vector<std::thread> threads;
  for (size_t k = 0; k < seen.size(); k++)
    threads.emplace_back([&, k] {
      // Starting at kind k % 4 makes threads ask for different trees first, while threads four
      // apart still ask for the same one.
      for (size_t i = 0; i < 4; i++)
        seen[k].push_back(d->GetTree(kinds[(i + k) % 4]));
      seen[k].push_back(d->DefaultTree());
      // Null unless all four trees are listed, which then fails the comparison below.
      seen[k].push_back(d->Trees().size() == 4 ? d->DefaultTree() : nullptr);
    });
  for (std::thread &th : threads)
    th.join();
  for (size_t k = 0; k < seen.size(); k++) {
    // Pointers are compared, not contents: a second reading of a tree would give another address.
    for (size_t i = 0; i < 4; i++)
      EXPECT_EQ(seen[k][i], d->GetTree(kinds[(i + k) % 4]));
    // In this image, which has all four trees, Rock Ridge is the default.
    EXPECT_EQ(seen[k][4], d->GetTree(TreeKind::RockRidge));
    EXPECT_EQ(seen[k][5], d->GetTree(TreeKind::RockRidge));
  }
  // Without this the comparisons above would also hold if every thread had been given null.
  for (TreeKind kind : kinds)
    EXPECT_NE(d->GetTree(kind), nullptr) << TreeKindName(kind);
}

// The recognition sequence says UDF, but no anchor stands anywhere.
TEST(DiscTrees, AUdfVolumeThatCannotBeReadSaysWhyBesideTheIsoTree) {
  // The image is a complete ISO 9660 one first; the UDF recognition is then added to it in place.
  iso_test::Built b = iso_test::BuildImage(SampleTree());
  iso_test::AddUdfRecognitionWithoutAnchor(b);
  auto m = OpenBytes(b.bytes);
  ASSERT_TRUE(m.disc);
  const TreeInfo *udf = InfoOf(*m.disc, TreeKind::Udf);
  ASSERT_TRUE(udf);
  EXPECT_FALSE(udf->served);
  // The escaped bytes are an em dash in UTF-8.
  EXPECT_EQ(udf->reason, "UDF: no anchor at sector 256 nor at the end \xE2\x80\x94 image truncated?");
  ASSERT_TRUE(m.disc->DefaultTree());
  // A refused UDF tree does not take the others with it; the plain one becomes the default.
  EXPECT_EQ(m.disc->DefaultTree()->Kind(), TreeKind::Iso9660);
}

// Tells apart the two ways of getting no disc: the file could not be opened, which also gives the
// system's error number, and it was opened but holds no known file system.
TEST(DiscTrees, OpenSaysWhyNothingWasServed) {
  OpenResult result;
  EXPECT_FALSE(Disc::Open(testing::TempDir() + "no-such-image.iso", &result));
  EXPECT_EQ(result.status, OpenResult::CannotOpen);
  EXPECT_NE(result.error, 0);

  // 100000 bytes reach past sector 16, where volume descriptors begin, so the refusal is about
  // what stands there and not about a file too short to look at.
  auto zeros = OpenBytes(std::vector<uint8_t>(100000, 0));
  EXPECT_FALSE(zeros.disc);
  EXPECT_EQ(zeros.result.status, OpenResult::NoFileSystem);
  EXPECT_FALSE(zeros.result.message.empty());
}

}  // namespace
