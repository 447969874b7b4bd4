// UDF images made by genisoimage and mkudffs, opened through the shared
// library as a host does: the tree of the bridge image is the source tree,
// name for name and byte for byte, served from its UDF side; empty file
// systems open where their revision uses File Entries and type 1 maps.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <map>
#include <set>
#include <string>
#include <vector>

#ifdef _WIN32
#include <windows.h>
#endif

#include "dvd_image.h"
#include "support/ExportWalk.h"
#include "support/HostTree.h"

namespace {

std::string ImagePath(const std::string &name) { return std::string(DVD_TEST_IMAGE_DIR) + "/" + name; }

// A UTF-8 name as the library hands a UDF name to a host: in the ANSI code
// page, "_" for each character it has none for. exact is false then.
std::string HostName(const std::string &utf8, bool &exact) {
  exact = true;
#ifdef _WIN32
  const int units = MultiByteToWideChar(CP_UTF8, 0, utf8.c_str(), -1, nullptr, 0);
  std::vector<wchar_t> wide((size_t)units);
  MultiByteToWideChar(CP_UTF8, 0, utf8.c_str(), -1, wide.data(), units);
  std::vector<char> narrow((size_t)units * 2 + 1);
  BOOL used = FALSE;
  WideCharToMultiByte(CP_ACP, 0, wide.data(), -1, narrow.data(), (int)narrow.size(), "_", &used);
  exact = !used;
  return narrow.data();
#else
  return utf8;
#endif
}

using host_tree::Entry;
using host_tree::ReadAll;

using Tree = host_tree::Listing;

// The source tree's manifest as a host sees it: below a name that does not
// convert exactly nothing can be reached, and that name itself only lists.
Tree ExpectedTree(const std::string &manifest) {
  Tree tree;
  for (const host_tree::ManifestLine &m : host_tree::ReadManifest(ImagePath(manifest))) {
    std::string hostPath;
    bool reachable = true, exact = true;
    for (size_t start = 0; start <= m.path.size();) {
      size_t end = m.path.find('/', start);
      if (end == std::string::npos)
        end = m.path.size();
      reachable = reachable && exact;
      hostPath += (start ? "/" : "") + HostName(m.path.substr(start, end - start), exact);
      start = end + 1;
    }
    if (!reachable)
      continue;
    Entry e = m.entry;
    if (!exact) {
      e = Entry();
      e.kind = m.entry.kind;
      tree.unopenable.insert(hostPath);
    }
    tree.entries[hostPath] = e;
  }
  return tree;
}

TEST(UdfMasteredImage, BridgeTreeIsTheSourceTree) {
  const Tree expected = ExpectedTree("udf-src.manifest");
  ASSERT_GE(expected.entries.size(), 20u);
  dvd_image_t *image = dvd_image_OpenA(ImagePath("udf-bridge.iso").c_str());
  ASSERT_NE(nullptr, image);
  dvd_dir_t *root = dvd_image_GetRootDir(image);
  ASSERT_NE(nullptr, root);
  Tree seen;
  host_tree::ListTree(root, "", seen);
  dvd_image_CloseDir(root);
  EXPECT_EQ(std::vector<std::string>(), seen.problems);
  EXPECT_EQ(expected.unopenable, seen.unopenable);
  for (const auto &e : expected.entries) {
    const auto found = seen.entries.find(e.first);
    if (found == seen.entries.end())
      ADD_FAILURE() << "missing from the image: " << e.first;
    else
      EXPECT_EQ(e.second, found->second) << e.first;
  }
  for (const auto &s : seen.entries)
    EXPECT_TRUE(expected.entries.count(s.first)) << "not in the source tree: " << s.first;
  dvd_image_Close(image);
}

TEST(UdfMasteredImage, BridgeIsServedFromItsUdfSide) {
  dvd_image_t *image = dvd_image_OpenA(ImagePath("udf-bridge.iso").c_str());
  ASSERT_NE(nullptr, image);
  // The ISO 9660 label would be padded to 32 characters.
  char label[40];
  std::memset(label, 0x7E, sizeof label);
  dvd_image_GetVolume(image, label, (int)sizeof label);
  EXPECT_STREQ("UDF BRIDGE", label);
  ISOVolumeDiscriptor record;
  std::memset(&record, 0x5A, sizeof record);
  EXPECT_EQ(1, dvd_image_GetVolumeDescriptor(image, &record));
  EXPECT_EQ(0x5A, (unsigned char)record.VolumeId[0]);
  EXPECT_EQ(0, dvd_image_IsoCanBoot(image));
  dvd_dir_t *root = dvd_image_GetRootDir(image);
  ASSERT_NE(nullptr, root);
  bool exact;
  const std::string deep = HostName("Café été", exact) + "\\sub dir\\deep file.txt";
  dvd_file_t *file = dvd_image_OpenFile(root, deep.c_str());
  ASSERT_NE(nullptr, file);
  EXPECT_EQ("deep\n", ReadAll(file));
  dvd_image_CloseFile(file);
  EXPECT_EQ(nullptr, dvd_image_OpenFile(root, "README.TXT;1"));
  dvd_image_CloseDir(root);
  dvd_image_Close(image);

  WalkLimits limits;
  limits.udfReadsStopAtSize = true;
  const WalkResult walk = WalkImage(ImagePath("udf-bridge.iso").c_str(), limits);
  EXPECT_TRUE(walk.udf);
  EXPECT_EQ(std::vector<std::string>(), walk.faults);
}

#ifdef _WIN32
TEST(UdfMasteredImage, NamesOutsideTheCodePageListWithUnderscores) {
  ASSERT_EQ(1252u, GetACP());
  dvd_image_t *image = dvd_image_OpenA(ImagePath("udf-bridge.iso").c_str());
  ASSERT_NE(nullptr, image);
  dvd_dir_t *root = dvd_image_GetRootDir(image);
  ASSERT_NE(nullptr, root);
  std::set<std::string> names;
  for (int i = 0; i < dvd_image_GetDirChildCount(root); i++) {
    char name[256] = {};
    int kind, hidden;
    dvd_image_GetChild(root, i, name, 255, &kind, &hidden);
    names.insert(name);
  }
  EXPECT_TRUE(names.count("___"));
  EXPECT_TRUE(names.count("Caf\xe9 \xe9t\xe9"));
  dvd_image_CloseDir(root);
  dvd_image_Close(image);
}
#endif

struct EmptyFileSystem {
  const char *image;
  bool opens;  // File Entries and a type 1 map only
};

void PrintTo(const EmptyFileSystem &e, std::ostream *os) { *os << e.image; }

class UdfEmptyFileSystem : public testing::TestWithParam<EmptyFileSystem> {};

TEST_P(UdfEmptyFileSystem, OpensOnlyWhatTheReaderSupports) {
  dvd_image_t *image = dvd_image_OpenA(ImagePath(GetParam().image).c_str());
  ASSERT_EQ(GetParam().opens, image != nullptr);
  if (!image)
    return;
  char label[16] = {};
  dvd_image_GetVolume(image, label, 15);
  EXPECT_STREQ("MKUDFFS", label);
  dvd_dir_t *root = dvd_image_GetRootDir(image);
  ASSERT_NE(nullptr, root);
  EXPECT_EQ(1, dvd_image_IsDir(root));
  EXPECT_EQ(0, dvd_image_GetDirChildCount(root));
  EXPECT_NE(0u, dvd_image_GetDirDate(root).dwHighDateTime);
  dvd_image_CloseDir(root);
  dvd_image_Close(image);
}

INSTANTIATE_TEST_SUITE_P(Mkudffs, UdfEmptyFileSystem,
                         testing::Values(EmptyFileSystem{"mkudffs-1.01.img", true},
                                         EmptyFileSystem{"mkudffs-1.02.img", true},
                                         EmptyFileSystem{"mkudffs-1.50.img", true},
                                         EmptyFileSystem{"mkudffs-2.01-noefe.img", true},
                                         EmptyFileSystem{"mkudffs-2.00.img", false},
                                         EmptyFileSystem{"mkudffs-2.01.img", false},
                                         EmptyFileSystem{"mkudffs-2.50-bdr.img", false},
                                         EmptyFileSystem{"mkudffs-2.50-bdr-anchor-last.img", false}));

}  // namespace
