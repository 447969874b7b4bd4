// The ISO adapter's directory side through the exports: listing, names,
// the per-handle name cache, the label and directory dates.
#include <gtest/gtest.h>

#include <cstring>

#include "exports/iso/IsoAdapter.h"
#include "Iso/IsoReader.h"
#include "exports/Handles.h"
#include "support/IsoExportImage.h"

using namespace iso_test;

namespace {

// The content equals the name, so each file has its own bytes and a size equal to the length of
// its name. Bit 0 of the flags marks a hidden entry.
Node Named(const std::string &name, uint8_t flags = 0) {
  Node n = Node::File(name, name);
  n.flags = flags;
  return n;
}

// Order matters: the tests address children by index, with README.TXT at 0 and the hidden file at
// 1, and expect ten in all. A new entry changes the expected list and the first index out of
// range.
Node NamesTree() {
  return Node::Dir("", {Named("README.TXT;1"), Named("HIDDEN.TXT;1", 0x01), Node::Dir("DIR", {Named("IN.TXT;1")}),
                        Named(";1"), Node::Dir("DIRV;1"), Named("OLD.TXT;2"), Named("NOVERSION"), Named("DOT.;1"),
                        Named("A;1"), Named("SEVEN;1;1")});
}

TEST(IsoDirectories, ChildrenAreListedInDiscOrderWithKindAndHiddenFlag) {
  ExportImage iso(BuildImage(NamesTree()).bytes, "names");
  ASSERT_NE(nullptr, iso.root);
  EXPECT_EQ(1, dvd_image_IsDir(iso.root));
  // ";1" is dropped from files whose name is longer than two bytes only.
  const std::vector<Listed> expected = {
      {"README.TXT", 2, 0}, {"HIDDEN.TXT", 2, 1}, {"DIR", 1, 0},       {";1", 2, 0},   {"DIRV;1", 1, 0},
      {"OLD.TXT;2", 2, 0},  {"NOVERSION", 2, 0},  {"DOT.", 2, 0},      {"A", 2, 0},    {"SEVEN;1", 2, 0},
  };
  // Kind 1 is a directory and 2 a file. One ";1" at most is dropped, so SEVEN;1;1 keeps its first.
  // A;1 is three bytes long and loses it, ";1" itself is two and does not. Version 2 stays, and so
  // does the suffix of a directory.
  EXPECT_EQ(expected, ListChildren(iso.root));
  EXPECT_EQ(10, dvd_image_GetDirChildCount(iso.root));
}

TEST(IsoDirectories, GetChildWritesAtMostNameSizeBytesAndNoTerminator) {
  ExportImage iso(BuildImage(NamesTree()).bytes, "cut");
  ASSERT_NE(nullptr, iso.root);
  char name[16];
  int kind = 0, hidden = 0;
  // The filler shows where writing stopped: after four bytes of name the fifth must still be 0x7E.
  std::memset(name, 0x7E, sizeof name);
  EXPECT_EQ(1, dvd_image_GetChild(iso.root, 0, name, 4, &kind, &hidden));
  EXPECT_EQ(0, std::memcmp(name, "READ\x7E", 5));

  std::memset(name, 0x7E, sizeof name);
  kind = hidden = 9;
  // A size of 0 is a valid request: the call succeeds and reports kind and hidden without touching
  // the name.
  EXPECT_EQ(1, dvd_image_GetChild(iso.root, 1, name, 0, &kind, &hidden));
  EXPECT_EQ(0x7E, name[0]);
  EXPECT_EQ(2, kind);
  EXPECT_EQ(1, hidden);

  // Exactly as long as the buffer: all bytes, still no terminator.
  std::memset(name, 0x7E, sizeof name);
  EXPECT_EQ(1, dvd_image_GetChild(iso.root, 0, name, 10, &kind, &hidden));
  EXPECT_EQ(0, std::memcmp(name, "README.TXT\x7E", 11));
}

TEST(IsoDirectories, GetChildOutsideTheChildrenTouchesNothing) {
  ExportImage iso(BuildImage(NamesTree()).bytes, "range");
  ASSERT_NE(nullptr, iso.root);
  // Index 10 equals the child count and is the first one past the end.
  for (int index : {-1, 10, 11, 1 << 30}) {
    char name[4] = {'x', 'x', 'x', 'x'};
    int kind = 7, hidden = 7;
    EXPECT_EQ(0, dvd_image_GetChild(iso.root, index, name, 4, &kind, &hidden)) << index;
    EXPECT_EQ('x', name[0]);
    EXPECT_EQ(7, kind);
    EXPECT_EQ(7, hidden);
  }
}

TEST(IsoDirectories, FilesOpenByTheirNameWithOrWithoutVersionOne) {
  ExportImage iso(BuildImage(NamesTree()).bytes, "open");
  ASSERT_NE(nullptr, iso.root);
  const struct {
    const char *name;
    bool opens;
  } cases[] = {
      {"README.TXT", true}, {"README.TXT;1", true}, {"readme.txt", false}, {"README.TXT;1;1", false},
      {"README", false},    {"OLD.TXT;2", true},     {"OLD.TXT", false},    {"NOVERSION", true},
      {"NOVERSION;1", false}, {";1", true},         {"", true},            {"DOT.", true},
      {"DOT", false},       {"SEVEN;1", true},      {"SEVEN", false},      {"DIR", false},
      {"DIRV;1", false},    {"DIR/IN.TXT", false},
  };
  // The results fit a file matching when its recorded identifier is the given name or that name
  // plus ";1". So the empty string opens the file recorded as ";1", and SEVEN;1 opens SEVEN;1;1,
  // but NOVERSION;1 finds nothing. Case counts, and a path is not split at its slash.
  for (const auto &c : cases) {
    dvd_file_t *file = dvd_image_OpenFile(iso.root, c.name);
    EXPECT_EQ(c.opens, file != nullptr) << c.name;
    // Also reached with null for the names that do not open, so closing has to accept it.
    dvd_image_CloseFile(file);
  }
  const char *dirs[] = {"DIR", "DIRV;1"};
  for (const char *name : dirs) {
    dvd_dir_t *dir = dvd_image_OpenDir(iso.root, name);
    EXPECT_NE(nullptr, dir) << name;
    dvd_image_CloseDir(dir);
  }
  const char *notDirs[] = {"README.TXT;1", "README.TXT", "dir", "DIRV", "DIR/"};
  // A directory gets no ";1" added, which is why DIRV fails although DIRV;1 exists.
  for (const char *name : notDirs)
    EXPECT_EQ(nullptr, dvd_image_OpenDir(iso.root, name)) << name;
}

// The positions 0 to 4 are the values the name cache is expected to hold. SAME exists as both
// directory and file, and TWIN as two directories, so that names compete for one cache slot.
Node CacheTree() {
  return Node::Dir("", {
                           Node::Dir("SAME", {Named("IN_DIR;1")}),
                           Node::File("SAME", "file"),
                           Node::Dir("TWIN", {Named("FIRST;1")}),
                           Node::Dir("TWIN", {Named("SECOND;1")}),
                           Named("F.TXT;1"),
                       });
}

// An empty directory gives an empty string, which no expected name equals.
std::string FirstChildName(dvd_dir_t *dir) {
  const std::vector<Listed> children = ListChildren(dir);
  return children.empty() ? std::string() : children[0].name;
}

TEST(IsoDirectories, AMissFillsTheCacheWithEveryChildOfTheWantedKind) {
  ExportImage iso(BuildImage(CacheTree()).bytes, "cache");
  ASSERT_NE(nullptr, iso.root);
  EXPECT_EQ(nullptr, dvd_image_OpenDir(iso.root, "NOPE"));
  // The failed lookup scanned all children of its kind. Both TWIN directories, at 2 and 3, write
  // the same key, and the later one stays.
  const decltype(iso.root->nameCache) dirsOnly = {{"SAME", 0}, {"TWIN", 3}};
  EXPECT_EQ(dirsOnly, iso.root->nameCache);
  EXPECT_EQ(nullptr, dvd_image_OpenFile(iso.root, "NOPE"));
  // The scan for files adds to the cache rather than replacing it: SAME now points to the file at
  // 1, while TWIN survives from the directory scan. Keys are the recorded identifiers, so F.TXT;1
  // keeps its version.
  const decltype(iso.root->nameCache) both = {{"SAME", 1}, {"TWIN", 3}, {"F.TXT;1", 4}};
  EXPECT_EQ(both, iso.root->nameCache);
}

TEST(IsoDirectories, AHitCountsOnlyForAChildOfTheWantedKind) {
  ExportImage iso(BuildImage(CacheTree()).bytes, "kinds");
  ASSERT_NE(nullptr, iso.root);
  // Both kinds share the key SAME, so each open finds the index left by the other kind and has to
  // scan again. The second round covers the directory lookup that meets the file's index, which
  // the first round, starting with an empty cache, cannot.
  for (int round = 0; round < 2; round++) {
    dvd_dir_t *dir = dvd_image_OpenDir(iso.root, "SAME");
    ASSERT_NE(nullptr, dir);
    EXPECT_EQ("IN_DIR", FirstChildName(dir));
    dvd_image_CloseDir(dir);
    dvd_file_t *file = dvd_image_OpenFile(iso.root, "SAME");
    ASSERT_NE(nullptr, file);
    // Four bytes is the content "file", which proves the file was opened.
    EXPECT_EQ(4, dvd_image_GetFileSize(file));
    dvd_image_CloseFile(file);
  }
  // A directory's name in the cache does not open it as a file.
  EXPECT_EQ(nullptr, dvd_image_OpenFile(iso.root, "TWIN"));
  // The reverse case: the earlier scan for files cached this name, but its child is not a
  // directory.
  EXPECT_EQ(nullptr, dvd_image_OpenDir(iso.root, "F.TXT;1"));
}

TEST(IsoDirectories, TheLastOfSeveralMatchingDirectoriesOpens) {
  ExportImage iso(BuildImage(CacheTree()).bytes, "twins");
  ASSERT_NE(nullptr, iso.root);
  dvd_dir_t *first = dvd_image_OpenDir(iso.root, "TWIN");
  // The first open misses and fills the cache, the second is answered from it. Both must reach the
  // same directory, through separate handles.
  dvd_dir_t *second = dvd_image_OpenDir(iso.root, "TWIN");
  ASSERT_NE(nullptr, first);
  ASSERT_NE(nullptr, second);
  EXPECT_NE(first, second);
  EXPECT_EQ(first->isoDir, second->isoDir);
  EXPECT_EQ("SECOND", FirstChildName(first));
  dvd_image_CloseDir(first);
  // Closing the first handle must not disturb the second, though both refer to one directory of
  // the image.
  EXPECT_EQ("SECOND", FirstChildName(second));
  dvd_image_CloseDir(second);
}

TEST(IsoDirectories, EveryHandleHasItsOwnCache) {
  ExportImage iso(BuildImage(CacheTree()).bytes, "handles");
  ASSERT_NE(nullptr, iso.root);
  // A second handle on the same root, to show that lookups through one do not fill the cache of
  // the other.
  dvd_dir_t *other = dvd_image_GetRootDir(iso.image);
  ASSERT_NE(nullptr, other);
  EXPECT_NE(iso.root, other);
  dvd_dir_t *sub = dvd_image_OpenDir(iso.root, "SAME");
  EXPECT_FALSE(iso.root->nameCache.empty());
  EXPECT_TRUE(other->nameCache.empty());
  // A child handle outlives the handle it was opened from.
  dvd_image_CloseDir(other);
  dvd_file_t *file = dvd_image_OpenFile(sub, "IN_DIR");
  EXPECT_NE(nullptr, file);
  dvd_image_CloseFile(file);
  dvd_image_CloseDir(sub);
}

TEST(IsoDirectories, ChildCountsOfEmptyAndNestedDirectories) {
  ExportImage iso(BuildImage(Node::Dir("", {Node::Dir("EMPTY"), Node::Dir("A", {Node::Dir("B", {Named("C;1")})})}))
                      .bytes,
                  "counts");
  ASSERT_NE(nullptr, iso.root);
  dvd_dir_t *empty = dvd_image_OpenDir(iso.root, "EMPTY");
  // An open but empty directory counts 0; -1 is kept for a null handle.
  EXPECT_EQ(0, dvd_image_GetDirChildCount(empty));
  EXPECT_EQ(1, dvd_image_IsDir(empty));
  dvd_image_CloseDir(empty);
  dvd_dir_t *a = dvd_image_OpenDir(iso.root, "A");
  dvd_dir_t *b = dvd_image_OpenDir(a, "B");
  EXPECT_EQ(1, dvd_image_GetDirChildCount(b));
  dvd_image_CloseDir(a);
  dvd_image_CloseDir(b);
}

TEST(IsoDirectories, PrimaryLabelIsTheRawIdentifier) {
  Options o;
  o.volumeId = "MY_DISC";
  ExportImage iso(BuildImage(NamesTree(), o).bytes, "label");
  ASSERT_NE(nullptr, iso.image);
  char label[64];
  std::memset(label, 0x7E, sizeof label);
  dvd_image_GetVolume(iso.image, label, 64);
  // The identifier field is 32 bytes padded with spaces: 7 for the name and 25 blanks. They are
  // passed on untrimmed and without a terminator, so byte 32 keeps its filler.
  EXPECT_EQ(std::string("MY_DISC") + std::string(25, ' '), std::string(label, 32));
  EXPECT_EQ(0x7E, label[32]);
  std::memset(label, 0x7E, sizeof label);
  dvd_image_GetVolume(iso.image, label, 3);
  EXPECT_EQ(0, std::memcmp(label, "MY_\x7E", 4));
  // Zero and negative sizes write nothing. A negative size taken as a large unsigned one would
  // overwrite the filler at index 3.
  dvd_image_GetVolume(iso.image, label, 0);
  dvd_image_GetVolume(iso.image, label, -5);
  EXPECT_EQ(0x7E, label[3]);
}

TEST(IsoDirectories, JolietLabelIsConvertedAndRightTrimmed) {
  const struct {
    const char *label;
    int size;
    std::string utf8, cp1252;
  } cases[] = {
      {"ABCD", 64, "ABCD", "ABCD"},
      {"ABCD", 2, "AB", "AB"},
      {"  LEAD", 64, "  LEAD", "  LEAD"},
      {"Caf\xC3\xA9 \xE6\x97\xA5", 64, "Caf\xC3\xA9 \xE6\x97\xA5", "Caf\xE9 ?"},
      {"SIXTEEN_UNITS_16", 64, "SIXTEEN_UNITS_16", "SIXTEEN_UNITS_16"},
  };
  // Trimming is on the right alone, so the leading blanks of LEAD stay. Sixteen UTF-16 units fill
  // the 32-byte field completely, leaving no padding to mark the end. A character missing from
  // code page 1252 becomes a question mark.
  for (const auto &c : cases) {
    Options o;
    o.joliet = true;
    o.jolietVolumeId = c.label;
    ExportImage iso(BuildImage(NamesTree(), o).bytes, "jlabel");
    ASSERT_NE(nullptr, iso.image);
    // One byte more than the largest size passed, and zeroed, so the text stays terminated even if
    // all 64 bytes are written.
    char label[65];
    std::memset(label, 0, sizeof label);
    dvd_image_GetVolume(iso.image, label, c.size);
#ifdef _WIN32
    EXPECT_EQ(c.cp1252, std::string(label)) << c.label;
#else
    EXPECT_EQ(c.utf8, std::string(label)) << c.label;
#endif
  }
}

TEST(IsoDirectories, JolietNamesArriveInTheAnsiCodePage) {
  // At 100 characters this is well over the 64 that Joliet allows, and it must still arrive whole.
  // The next name has exactly 64.
  const std::string longName(100, 'L');
  const std::string sixtyFour = std::string(60, 'x') + ".txt";
  Options o;
  o.joliet = true;
  ExportImage iso(BuildImage(Node::Dir("", {Named("Caf\xC3\xA9 cr\xC3\xA8me.txt;1"), Named("\xE6\x97\xA5\xE6\x9C\xAC.txt"),
                                            Named(sixtyFour), Named(longName + ";1"),
                                            Node::Dir("\xC3\x9C" "ber", {Named("stra\xC3\x9F" "e.txt;1")})}),
                             o)
                      .bytes,
                  "joliet");
  ASSERT_NE(nullptr, iso.root);
#ifdef _WIN32
  // Literals are split after some escapes because a hex escape takes every hex digit that follows:
  // without the break, the b and e of "ber" would become part of it.
  const std::string cafe = "Caf\xE9 cr\xE8me.txt", cjk = "??.txt", uber = "\xDC" "ber", strasse = "stra\xDF" "e.txt";
#else
  const std::string cafe = "Caf\xC3\xA9 cr\xC3\xA8me.txt", cjk = "\xE6\x97\xA5\xE6\x9C\xAC.txt", uber = "\xC3\x9C" "ber",
                    strasse = "stra\xC3\x9F" "e.txt";
#endif
  const std::vector<Listed> expected = {{cafe, 2, 0}, {cjk, 2, 0}, {sixtyFour, 2, 0}, {longName, 2, 0}, {uber, 1, 0}};
  EXPECT_EQ(expected, ListChildren(iso.root));
  // Names open as they are listed, in the same code page.
  for (const std::string &name : {cafe, cjk, sixtyFour, longName}) {
    dvd_file_t *file = dvd_image_OpenFile(iso.root, name.c_str());
    EXPECT_NE(nullptr, file) << name;
    dvd_image_CloseFile(file);
  }
  dvd_dir_t *dir = dvd_image_OpenDir(iso.root, uber.c_str());
  ASSERT_NE(nullptr, dir);
  EXPECT_EQ(strasse, FirstChildName(dir));
  dvd_image_CloseDir(dir);
}

TEST(IsoDirectories, DirectoryDatesConvertTheRecordingDate) {
  Node tree = Node::Dir("", {Node::Dir("GOOD"), Node::Dir("ZERO"), Node::Dir("BAD")});
  // The root is given a date of its own, 1999-12-31 23:59:59, so it cannot be confused with the
  // 2010 date that GOOD gets by default.
  tree.date = RecordDate{99, 12, 31, 23, 59, 59, 0};
  tree.children[1].date = RecordDate{0, 0, 0, 0, 0, 0, 0};
  tree.children[2].date = RecordDate{110, 2, 30, 0, 0, 0, 0};
  ExportImage iso(BuildImage(tree).bytes, "dirdates");
  ASSERT_NE(nullptr, iso.root);
  // The root's own date is that of the descriptor's root record.
  const _FILETIME root = dvd_image_GetDirDate(iso.root);
  EXPECT_EQ(125911583990000000ull, (uint64_t)root.dwHighDateTime << 32 | root.dwLowDateTime);
  const struct {
    const char *name;
    uint64_t ticks;
  } cases[] = {{"GOOD", 129210786450000000ull}, {"ZERO", 0}, {"BAD", 0}};
  // An all-zero date and 30 February both give a zero FILETIME; the directory itself opens as
  // usual.
  for (const auto &c : cases) {
    dvd_dir_t *dir = dvd_image_OpenDir(iso.root, c.name);
    ASSERT_NE(nullptr, dir);
    const _FILETIME t = dvd_image_GetDirDate(dir);
    EXPECT_EQ(c.ticks, (uint64_t)t.dwHighDateTime << 32 | t.dwLowDateTime) << c.name;
    dvd_image_CloseDir(dir);
  }
}

// Null handles and null outputs get the operation's failure value.
TEST(IsoDirectories, NullArgumentsGetTheFailureValue) {
  ExportImage iso(BuildImage(NamesTree()).bytes, "nulls");
  ASSERT_NE(nullptr, iso.root);
  // The adapter is called directly here, so its own null checks are tested and not those of the
  // exported functions.
  IsoAdapter adapter;
  char name[8] = {};
  int kind = 7, hidden = 7;
  EXPECT_EQ(nullptr, adapter.GetRootDir(nullptr));
  EXPECT_EQ(nullptr, adapter.OpenDir(nullptr, "DIR"));
  EXPECT_EQ(nullptr, adapter.OpenDir(iso.root, nullptr));
  EXPECT_EQ(-1, adapter.GetDirChildCount(nullptr));
  EXPECT_EQ(0, adapter.IsDir(nullptr));
  EXPECT_EQ(0, adapter.GetChild(nullptr, 0, name, 8, &kind, &hidden));
  // A null name with a size above 0 is refused, whereas a null name with size 0 is accepted
  // further down.
  EXPECT_EQ(0, adapter.GetChild(iso.root, 0, nullptr, 8, &kind, &hidden));
  EXPECT_EQ(0, adapter.GetChild(iso.root, 0, name, 8, nullptr, &hidden));
  EXPECT_EQ(0, adapter.GetChild(iso.root, 0, name, 8, &kind, nullptr));
  // The refused calls must not fill in part of the result, even where the other pointers were
  // valid.
  EXPECT_EQ(7, kind);
  EXPECT_EQ(7, hidden);
  EXPECT_EQ(0, name[0]);
  // Without a name buffer of any size, kind and hidden still come.
  EXPECT_EQ(1, adapter.GetChild(iso.root, 1, nullptr, 0, &kind, &hidden));
  EXPECT_EQ(1, hidden);
  const NPlatform::FileTime none = adapter.GetDirDate(nullptr);
  EXPECT_EQ(0u, none.dwLowDateTime | none.dwHighDateTime);
  // These three return nothing to compare; the test passes if they come back without a crash.
  adapter.GetVolume(nullptr, name, 8);
  adapter.GetVolume(iso.image, nullptr, 8);
  adapter.CloseDir(nullptr);
}

}  // namespace
