// The UDF adapter's directory side through the exports: listing, paths
// with backslashes, blank names, the label, the operations a UDF image
// answers with constants, and directories reachable through two paths.
#include <gtest/gtest.h>

#include <cstring>

#include "Udf/UdfReader.h"
#include "exports/udf/UdfAdapter.h"
#include "support/UdfPaths.h"
#include "exports/Handles.h"
#include "platform/Platform.h"
#include "support/IsoExportImage.h"
#include "support/UdfImageBuilder.h"

using iso_test::ExportImage;
using iso_test::Listed;
using iso_test::ListChildren;
using iso_test::ReadToEnd;
using namespace udf_image;

namespace {

// AddTree places the nodes in the volume and returns the block of the root's entry, which the file
// set has to name before Build lays out the bytes.
Bytes Image(const Node &root) {
  Volume v;
  v.fileSet.rootBlock = AddTree(v, root);
  return v.Build();
}

Node Hidden(Node n) {
  n.characteristics |= kCharHidden;
  return n;
}

// Several tests depend on this shape: the root has eight children, so index 8 is the first out of
// range, and child 0 is a file whose name takes 11 bytes.
Node NamesTree() {
  return Dir(u"", {File(u"read me.txt", "readme"), Hidden(File(u"secret", "s")),
                   Dir(u"Caf\u00e9", {File(u"na\u00efve.txt", "naive"), Dir(u"deeper", {File(u"bottom", "b")})}),
                   Dir(u"\u65e5\u672c", {File(u"\u6587\u5b57.bin", "cjk")}), File(u"x/y", "slash"),
                   File(u"", "empty name"), File(u" \t\n", "blank name"), Dir(u"empty", {})});
}

// A name as it reaches the host: in the ANSI code page (UTF-8 on Linux),
// "_" for each character it has none for; exact tells whether none was
// missing.
std::string Ansi(const std::u16string &s, bool *exact = nullptr) {
  // UTF-8 needs at most 3 bytes for one UTF-16 unit; the extra byte keeps the buffer non-empty
  // when the name is empty.
  std::string out(s.size() * 3 + 1, '\0');
  int used = 0;
  // The source length is passed explicitly, so the result counts no terminator and serves as the
  // string's length as it is. A negative result becomes an empty string.
  const int n = NPlatform::WideCharToMultiByte(NPlatform::kCpAcp, 0, s.data(), (int)s.size(), &out[0],
                                               (int)out.size(), "_", &used);
  out.resize((size_t)(n < 0 ? 0 : n));
  if (exact)
    *exact = !used;
  return out;
}

std::string Contents(dvd_dir_t *dir, const std::string &name) {
  dvd_file_t *file = dvd_image_OpenFile(dir, name.c_str());
  if (!file)
    return "<none>";
  const std::string data = ReadToEnd(file);
  dvd_image_CloseFile(file);
  return data;
}

TEST(UdfDirectories, ListsNamesKindsAndHiddenFlagsInDiscOrder) {
  ExportImage udf(Image(NamesTree()), "udf-names");
  ASSERT_NE(nullptr, udf.root);
  EXPECT_EQ(1, dvd_image_IsDir(udf.root));
  // Each row is name, kind (1 for a directory, 2 for a file) and hidden flag. Blank names are
  // listed with the text they were recorded with, although a path has to write them as "[]".
  const std::vector<Listed> expected = {
      {"read me.txt", 2, 0},           {"secret", 2, 1}, {Ansi(u"Caf\u00e9"), 1, 0}, {Ansi(u"\u65e5\u672c"), 1, 0},
      {"x/y", 2, 0},                   {"", 2, 0},       {" \t\n", 2, 0},            {"empty", 1, 0},
  };
  EXPECT_EQ(expected, ListChildren(udf.root));
  EXPECT_EQ(8, dvd_image_GetDirChildCount(udf.root));

  dvd_dir_t *cafe = dvd_image_OpenDir(udf.root, Ansi(u"Caf\u00e9").c_str());
  ASSERT_NE(nullptr, cafe);
  EXPECT_EQ((std::vector<Listed>{{Ansi(u"na\u00efve.txt"), 2, 0}, {"deeper", 1, 0}}), ListChildren(cafe));
  EXPECT_EQ("naive", Contents(cafe, Ansi(u"na\u00efve.txt")));
  dvd_image_CloseDir(cafe);
  dvd_dir_t *empty = dvd_image_OpenDir(udf.root, "empty");
  ASSERT_NE(nullptr, empty);
  EXPECT_EQ(0, dvd_image_GetDirChildCount(empty));
  EXPECT_EQ(1, dvd_image_IsDir(empty));
  dvd_image_CloseDir(empty);
}

TEST(UdfDirectories, PathsAreWholeBackslashPathsFromTheHandle) {
  ExportImage udf(Image(NamesTree()), "udf-paths");
  ASSERT_NE(nullptr, udf.root);
  const std::string cafe = Ansi(u"Caf\u00e9");
  // A name with characters outside the code page lists with "_" for them
  // and opens under no name.
  bool cjkMaps;
  Ansi(u"\u65e5\u672c", &cjkMaps);
  // A backslash separates names and a slash does not: "/deeper/bottom" behind the first name finds
  // nothing, while "x/y" is found because the slash belongs to the name. Letter case counts, and a
  // backslash added at the start or end makes a path that matches nothing.
  const struct {
    std::string path;
    std::string data;
  } cases[] = {
      {cafe + "\\deeper\\bottom", "b"},
      {cafe + "/deeper/bottom", "<none>"},
      {"x/y", "slash"},
      {"[]", "blank name"},  // the later of two blank names holds the path
      {"READ ME.TXT", "<none>"},
      {"read me.txt\\", "<none>"},
      {"\\read me.txt", "<none>"},
      {Ansi(u"\u65e5\u672c") + "\\" + Ansi(u"\u6587\u5b57.bin"), cjkMaps ? "cjk" : "<none>"},
  };
  for (const auto &c : cases)
    EXPECT_EQ(c.data, Contents(udf.root, c.path)) << c.path;

  dvd_dir_t *deeper = dvd_image_OpenDir(udf.root, (cafe + "\\deeper").c_str());
  ASSERT_NE(nullptr, deeper);
  EXPECT_EQ("b", Contents(deeper, "bottom"));
  // Below the root an empty name opens nothing, in contrast to the root's own case further down.
  EXPECT_EQ(nullptr, dvd_image_OpenDir(deeper, ""));
  dvd_image_CloseDir(deeper);

  // An empty name on the root is the root again.
  dvd_dir_t *again = dvd_image_OpenDir(udf.root, "");
  ASSERT_NE(nullptr, again);
  EXPECT_EQ(8, dvd_image_GetDirChildCount(again));
  dvd_image_CloseDir(again);
}

TEST(UdfDirectories, BlankNamesOpenAsBrackets) {
  ExportImage udf(Image(Dir(u"", {Dir(u"  ", {File(u"in", "inside")}), File(u"[]x", "other")})), "udf-blank");
  ASSERT_NE(nullptr, udf.root);
  EXPECT_EQ((std::vector<Listed>{{"  ", 1, 0}, {"[]x", 2, 0}}), ListChildren(udf.root));
  // The listed text of a blank name is no path to it: a caller that feeds listed names back into
  // OpenDir has to turn this one into "[]".
  EXPECT_EQ(nullptr, dvd_image_OpenDir(udf.root, "  "));
  dvd_dir_t *blank = dvd_image_OpenDir(udf.root, "[]");
  ASSERT_NE(nullptr, blank);
  EXPECT_EQ("inside", Contents(blank, "in"));
  dvd_image_CloseDir(blank);
  EXPECT_EQ("inside", Contents(udf.root, "[]\\in"));
}

TEST(UdfDirectories, AFileOpenedAsADirectoryHasNoChildren) {
  ExportImage udf(Image(NamesTree()), "udf-file-as-dir");
  ASSERT_NE(nullptr, udf.root);
  // OpenDir hands out a handle for a file as well, so a non-null result does not prove a
  // directory; IsDir is what tells the two apart.
  dvd_dir_t *file = dvd_image_OpenDir(udf.root, "secret");
  ASSERT_NE(nullptr, file);
  EXPECT_EQ(0, dvd_image_IsDir(file));
  EXPECT_EQ(0, dvd_image_GetDirChildCount(file));
  char name[8] = {};
  int kind = 7, hidden = 7;
  EXPECT_EQ(0, dvd_image_GetChild(file, 0, name, 8, &kind, &hidden));
  dvd_image_CloseDir(file);
}

TEST(UdfDirectories, GetChildOutputs) {
  ExportImage udf(Image(NamesTree()), "udf-child");
  ASSERT_NE(nullptr, udf.root);
  char name[16];
  int kind = 7, hidden = 7;
  // Just below the range, just above it for eight children, and far beyond it. A refused index
  // returns 0 and leaves name and kind at their marker values.
  for (const int index : {-1, 8, 1 << 30}) {
    std::memset(name, 0x7E, sizeof name);
    EXPECT_EQ(0, dvd_image_GetChild(udf.root, index, name, 16, &kind, &hidden)) << index;
    EXPECT_EQ('\x7E', name[0]);
    EXPECT_EQ(7, kind);
  }
  // The name and its terminator, at most nameSize bytes of them.
  const struct {
    // size is what the caller offers, count how many bytes must change. With 11 the name fills the
    // space and gets no terminator; with 12 the terminator fits; with 16 still just 12 bytes are
    // written. Size 0 writes nothing, yet the call returns 1.
    int size;
    const char *written;
    size_t count;
  } sizes[] = {{0, "", 0}, {4, "read", 4}, {11, "read me.txt", 11}, {12, "read me.txt", 12}, {16, "read me.txt", 12}};
  for (const auto &s : sizes) {
    std::memset(name, 0x7E, sizeof name);
    EXPECT_EQ(1, dvd_image_GetChild(udf.root, 0, name, s.size, &kind, &hidden)) << s.size;
    EXPECT_EQ(0, std::memcmp(name, s.written, s.count)) << s.size;
    // The byte after the last expected one must keep its marker. count is at most 12, so the index
    // stays inside the 16 bytes.
    EXPECT_EQ('\x7E', name[s.count]) << s.size;
  }
  EXPECT_EQ(2, kind);
  EXPECT_EQ(0, hidden);
}

TEST(UdfDirectories, VolumeNamesOfAllLogicalVolumes) {
  Volume v;
  v.fileSet.rootBlock = AddTree(v, Dir(u"", {File(u"one", "1")}));
  v.logicalVolumes[0].name = u"FIRSTVOLUME";  // 11 characters
  v.partitions.push_back(PartitionFields{1, v.partitionStart});
  LogicalVolumeFields second;
  second.name = u"Second \u00c9\u65e5";
  second.maps[0].partitionNumber = 1;
  v.logicalVolumes.push_back(second);
  ExportImage udf(v.Build(), "udf-label");
  ASSERT_NE(nullptr, udf.image);
  // Characters outside the code page arrive as "_".
  const std::string full = "FIRSTVOLUME " + Ansi(u"Second \u00c9\u65e5");
  char label[64];
  // In UTF-8 the full label takes 24 bytes: 11, a space, 7 for "Second ", then 2 and 3 for the
  // last two characters. Offered 24, the call writes them without a terminator; offered 64, it
  // writes 25. Zero and negative sizes write nothing.
  const struct {
    int size;
    size_t count;
  } sizes[] = {{0, 0}, {-3, 0}, {5, 5}, {(int)full.size(), full.size()}, {64, full.size() + 1}};
  for (const auto &s : sizes) {
    std::memset(label, 0x7E, sizeof label);
    dvd_image_GetVolume(udf.image, label, s.size);
    EXPECT_EQ(0, std::memcmp(label, full.c_str(), s.count)) << s.size;
    EXPECT_EQ('\x7E', label[s.count]) << s.size;
  }
  // Only the first logical volume's tree is served.
  EXPECT_EQ((std::vector<Listed>{{"one", 2, 0}}), ListChildren(udf.root));
}

TEST(UdfDirectories, BootAndVolumeDescriptorAnswerWithoutTouchingBuffers) {
  ExportImage udf(Image(NamesTree()), "udf-constants");
  ASSERT_NE(nullptr, udf.image);
  ISOVolumeDiscriptor record;
  // The fill lets the loop below notice a changed byte. The call answers 1 all the same, so that
  // result does not mean the record was filled in.
  std::memset(&record, 0x5A, sizeof record);
  EXPECT_EQ(1, dvd_image_GetVolumeDescriptor(udf.image, &record));
  for (size_t i = 0; i < sizeof record; i++)
    ASSERT_EQ(0x5A, reinterpret_cast<unsigned char *>(&record)[i]) << i;
  unsigned char boot[4] = {1, 2, 3, 4};
  EXPECT_EQ(0, dvd_image_IsoCanBoot(udf.image));
  EXPECT_EQ(0, dvd_image_GetBootImageSize(udf.image));
  EXPECT_EQ(0, dvd_image_GetBootImage(udf.image, boot));
  EXPECT_EQ(4, boot[3]);
  // Every GetRootDir gives a handle of its own.
  dvd_dir_t *another = dvd_image_GetRootDir(udf.image);
  ASSERT_NE(nullptr, another);
  EXPECT_NE(udf.root, another);
  dvd_image_CloseDir(another);
}

// root: a/{d/{f, g/{h}}}, b -> d. The second path to d lists, opens and
// reads its own entries, from its own handles and by whole paths.
TEST(UdfDirectories, DirectoryReachableThroughTwoPaths) {
  Volume v;
  // Directories name each other's blocks in both directions (d's parent is a, and a holds d), so
  // their blocks are allocated before the first directory is written.
  const uint32_t root = v.AllocBlocks(1), a = v.AllocBlocks(1), d = v.AllocBlocks(1), g = v.AllocBlocks(1);
  const uint32_t f = v.AddFile(Bytes{'F', 'F'}), h = v.AddFile(Bytes{'H'});
  v.PutDirectory(g, {v.ParentEntry(d), v.Entry(u"h", h)});
  v.PutDirectory(d, {v.ParentEntry(a), v.Entry(u"f", f), v.Entry(u"g", g, kCharDir)});
  v.PutDirectory(a, {v.ParentEntry(root), v.Entry(u"d", d, kCharDir)});
  v.PutDirectory(root, {v.ParentEntry(root), v.Entry(u"a", a, kCharDir), v.Entry(u"b", d, kCharDir),
                        v.Entry(u"zz", f)});
  v.fileSet.rootBlock = root;
  ExportImage udf(v.Build(), "udf-two-paths");
  ASSERT_NE(nullptr, udf.root);
  for (const char *path : {"a\\d", "b"}) {
    dvd_dir_t *dir = dvd_image_OpenDir(udf.root, path);
    ASSERT_NE(nullptr, dir) << path;
    EXPECT_EQ((std::vector<Listed>{{"f", 2, 0}, {"g", 1, 0}}), ListChildren(dir)) << path;
    EXPECT_EQ("FF", Contents(dir, "f")) << path;
    EXPECT_EQ("H", Contents(dir, "g\\h")) << path;
    dvd_dir_t *sub = dvd_image_OpenDir(dir, "g");
    ASSERT_NE(nullptr, sub) << path;
    EXPECT_EQ((std::vector<Listed>{{"h", 2, 0}}), ListChildren(sub)) << path;
    dvd_image_CloseDir(sub);
    dvd_image_CloseDir(dir);
  }
  EXPECT_EQ("H", Contents(udf.root, "b\\g\\h"));
  EXPECT_EQ("H", Contents(udf.root, "a\\d\\g\\h"));
  EXPECT_EQ("FF", Contents(udf.root, "zz"));
  EXPECT_EQ("<none>", Contents(udf.root, "d"));

  // Each path is its own entry: reading through one leaves the other's
  // position alone.
  dvd_file_t *viaA = dvd_image_OpenFile(udf.root, "a\\d\\f");
  dvd_file_t *viaB = dvd_image_OpenFile(udf.root, "b\\f");
  char bytes[2];
  // viaA takes one "F" and stands at 1. viaB still starts at 0 and gets both bytes, after which
  // viaA has one byte left although it asks for two. A shared position would already show in the
  // second count.
  EXPECT_EQ(1, dvd_image_ReadFile(viaA, bytes, 1));
  EXPECT_EQ(2, dvd_image_ReadFile(viaB, bytes, 2));
  EXPECT_EQ(1, dvd_image_ReadFile(viaA, bytes, 2));
  dvd_image_CloseFile(viaA);
  dvd_image_CloseFile(viaB);
}

// Every reference's own path, given whole to the root, finds that very
// reference, on a tree with shared directories, blank names and names
// holding backslashes.
TEST(UdfDirectories, EveryPathFindsItsOwnReference) {
  Volume v;
  const uint32_t root = v.AllocBlocks(1), a = v.AllocBlocks(1), d = v.AllocBlocks(1);
  const uint32_t file = v.AddFile(Bytes{'x'});
  v.PutDirectory(d, {v.ParentEntry(a), v.Entry(u"in d", file), v.Entry(u" ", file)});
  v.PutDirectory(a, {v.ParentEntry(root), v.Entry(u"d", d, kCharDir), v.Entry(u"\u00e9t\u00e9", file)});
  v.PutDirectory(root, {v.ParentEntry(root), v.Entry(u"a", a, kCharDir), v.Entry(u"b", d, kCharDir),
                        v.Entry(u"c\\d", file), v.Entry(u"a\\e", file)});
  v.fileSet.rootBlock = root;
  ExportImage udf(v.Build(), "udf-every-path");
  ASSERT_NE(nullptr, udf.root);
  const NArchive::NUdf::CVolumeReader &reader = *static_cast<UdfAdapter *>(udf.image->adapter)->Reader();
  const NArchive::NUdf::CAdapterIndex &index = static_cast<UdfAdapter *>(udf.image->adapter)->Index();
  const unsigned refs = reader.LogVols[0].FileSets[0].Refs.Size();
  // The eleven are the root, a, a's d with its two files, a's other file, b with the same two
  // files again, and the two files in the root whose names hold a backslash.
  ASSERT_EQ(11u, refs);
  for (unsigned r = 0; r < refs; r++) {
    // ItemPath builds the path and the index resolves it from node 0. If two references had the
    // same path, the lookup could return just one of them and the other would fail here. With r =
    // 0 the root's path must lead back to the root.
    const UString path = udf_test::ItemPath(reader, 0, 0, (Int32)r);
    EXPECT_EQ((Int32)r, index.FindChildNode(0, path)) << r;
  }
}

TEST(UdfDirectories, ForeignHandlesGetFailureValues) {
  ExportImage udf(Image(NamesTree()), "udf-foreign");
  ASSERT_NE(nullptr, udf.root);
  // This adapter opened no image, so the handles below belong to another one. The root really is a
  // directory with eight children, and "empty" and "secret" exist in it, so a null or 0 is a
  // refusal and not the true answer.
  UdfAdapter stranger;
  char label[8] = {'q'};
  stranger.GetVolume(udf.image, label, 8);
  EXPECT_EQ('q', label[0]);
  EXPECT_EQ(nullptr, stranger.OpenDir(udf.root, "empty"));
  EXPECT_EQ(0, stranger.GetDirChildCount(udf.root));
  EXPECT_EQ(0, stranger.IsDir(udf.root));
  int kind = 7, hidden = 7;
  EXPECT_EQ(0, stranger.GetChild(udf.root, 0, label, 8, &kind, &hidden));
  EXPECT_EQ(nullptr, stranger.OpenFile(udf.root, "secret"));
  EXPECT_EQ(0u, stranger.GetDirDate(udf.root).dwLowDateTime);
  dvd_file_t *file = dvd_image_OpenFile(udf.root, "secret");
  ASSERT_NE(nullptr, file);
  EXPECT_EQ(0, stranger.GetFileSize(file));
  EXPECT_EQ(0, stranger.Seek(file, 3, 0));
  EXPECT_EQ(0, stranger.ReadFile(file, label, 8));
  EXPECT_EQ(0u, stranger.GetFileDate(file).dwHighDateTime);
  dvd_image_CloseFile(file);
}

}  // namespace
