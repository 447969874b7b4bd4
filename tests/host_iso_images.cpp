// Images made by genisoimage and xorriso, opened through the shared
// library as a host does: the tree listed and read through the exports is
// the source tree the image was made from, name for name and byte for byte.
#include <gtest/gtest.h>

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

// A UTF-8 name from the source tree as the library hands it to a host: in
// the ANSI code page, with the system's default character where it has
// none.
std::string HostName(const std::string &utf8) {
#ifdef _WIN32
  // A length of -1 makes both conversions count and write the terminator, so the buffers sized by
  // the first call of each pair hold a complete C string.
  const int units = MultiByteToWideChar(CP_UTF8, 0, utf8.c_str(), -1, nullptr, 0);
  std::vector<wchar_t> wide((size_t)units);
  MultiByteToWideChar(CP_UTF8, 0, utf8.c_str(), -1, wide.data(), units);
  const int bytes = WideCharToMultiByte(CP_ACP, 0, wide.data(), -1, nullptr, 0, nullptr, nullptr);
  std::vector<char> narrow((size_t)bytes);
  WideCharToMultiByte(CP_ACP, 0, wide.data(), -1, narrow.data(), bytes, nullptr, nullptr);
  return narrow.data();
#else
  return utf8;
#endif
}

using host_tree::Entry;
using host_tree::Fnv1a;

// The manifest the image script wrote next to the source tree, keyed by
// the paths a host sees.
std::map<std::string, Entry> ReadManifest(const std::string &tree, const std::string &hiddenPrefix) {
  std::map<std::string, Entry> entries;
  for (host_tree::ManifestLine &m : host_tree::ReadManifest(ImagePath(tree + ".manifest"))) {
    // For a top-level entry rfind gives npos, and adding 1 wraps to 0, so the whole path is taken
    // as the name.
    const std::string name = m.path.substr(m.path.rfind('/') + 1);
    // The manifest lines do not decide the hidden flag here; it is set from the name's prefix. An
    // empty prefix means that no entry is expected to be hidden.
    m.entry.hidden = !hiddenPrefix.empty() && name.compare(0, hiddenPrefix.size(), hiddenPrefix) == 0;
    entries[HostName(m.path)] = m.entry;
  }
  return entries;
}

using host_tree::Listing;

// Level-1 names are recorded with ";1" and open under both forms.
void CheckVersionSuffix(bool versioned, dvd_dir_t *dir, const char *name, const std::string &path, Listing &out) {
  // The suffix is added to the name as listed, so a plain image must open "NAME;1" besides "NAME",
  // and a Joliet image must refuse it.
  dvd_file_t *again = dvd_image_OpenFile(dir, (std::string(name) + ";1").c_str());
  if (versioned != (again != nullptr))
    out.problems.push_back(path + ": opens with \";1\" appended: " + (again ? "yes" : "no"));
  dvd_image_CloseFile(again);
}

// One image and what it must show. The tree names both the source folder's manifest and the
// expected content; an empty bootFile means the image must not claim to boot.
struct MasteredImage {
  const char *image;
  const char *tree;
  const char *label;
  bool joliet;
  const char *hiddenPrefix;
  const char *bootFile;
};

// GoogleTest finds this by argument lookup and prints the image's name for the parameter instead
// of its raw bytes.
void PrintTo(const MasteredImage &m, std::ostream *os) { *os << m.image; }

class IsoMasteredImage : public testing::TestWithParam<MasteredImage> {};

TEST_P(IsoMasteredImage, TreeNamesBytesAndDatesEqualTheSource) {
  const MasteredImage &m = GetParam();
  const std::map<std::string, Entry> expected = ReadManifest(m.tree, m.hiddenPrefix);
  // An empty manifest would let the comparison loops below pass without checking anything.
  ASSERT_FALSE(expected.empty());
  dvd_image_t *image = dvd_image_OpenA(ImagePath(m.image).c_str());
  ASSERT_NE(nullptr, image);
  dvd_dir_t *root = dvd_image_GetRootDir(image);
  ASSERT_NE(nullptr, root);
  Listing listing;
  // The walk calls back with each file's directory and listed name, which lets the suffix check
  // add its findings to the same problem list.
  host_tree::ListTree(root, "", listing, [&](dvd_dir_t *dir, const char *name, const std::string &path, Listing &out) {
    CheckVersionSuffix(!m.joliet, dir, name, path, out);
  });
  dvd_image_CloseDir(root);
  EXPECT_EQ(std::vector<std::string>(), listing.problems);
  EXPECT_EQ(std::set<std::string>(), listing.unopenable);
  EXPECT_EQ(expected.size(), listing.entries.size());
  // This direction finds entries that are missing or differ; the loop after it finds extra ones.
  // The checks do not stop at the first failure, so one run reports every difference.
  for (const auto &e : expected) {
    const auto seen = listing.entries.find(e.first);
    if (seen == listing.entries.end())
      ADD_FAILURE() << "missing from the image: " << e.first;
    else
      EXPECT_EQ(e.second, seen->second) << e.first;
  }
  for (const auto &seen : listing.entries)
    EXPECT_TRUE(expected.count(seen.first)) << "not in the source tree: " << seen.first;
  dvd_image_Close(image);
}

TEST_P(IsoMasteredImage, LabelDescriptorAndBootImage) {
  const MasteredImage &m = GetParam();
  dvd_image_t *image = dvd_image_OpenA(ImagePath(m.image).c_str());
  ASSERT_NE(nullptr, image);
  char label[65];
  // The call is told of 64 bytes only, so the zero in the last one still ends the string when the
  // label fills the rest.
  std::memset(label, 0, sizeof label);
  dvd_image_GetVolume(image, label, 64);
  std::string expectedLabel = m.label;
  // A plain ISO 9660 label comes back with its padding: "PLAIN_XORRISO" has 13 characters and is
  // followed by 19 spaces. A Joliet label is expected without any.
  if (!m.joliet)
    expectedLabel.resize(32, ' ');
  EXPECT_EQ(expectedLabel, label);

  ISOVolumeDiscriptor d;
  ASSERT_EQ(1, dvd_image_GetVolumeDescriptor(image, &d));
  // Only the label's own length is compared, which leaves out whatever follows it in the
  // fixed-size field.
  EXPECT_EQ(0, std::memcmp(d.VolumeId, m.label, std::strlen(m.label)));
  EXPECT_EQ(2048, d.LogicalBlockSize);
  // Zero is expected for the Joliet images too, so this field cannot be used to tell the two kinds
  // apart.
  EXPECT_EQ(0, d.JolietFlag);
  // A zero high half would mean a time within about seven minutes of the start of 1601, so any
  // real date passes.
  EXPECT_NE(0u, d.CreationTime.dwHighDateTime);

  // Hidden flags play no part in this test, so no prefix is given; only the boot file's size and
  // hash are used.
  const std::map<std::string, Entry> expected = ReadManifest(m.tree, "");
  if (*m.bootFile) {
    // A boot file that the manifest lacks makes at() throw, which fails the test instead of
    // comparing with an empty entry.
    const Entry &boot = expected.at(m.bootFile);
    EXPECT_EQ(1, dvd_image_IsoCanBoot(image));
    EXPECT_EQ(boot.size, dvd_image_GetBootImageSize(image));
    std::vector<unsigned char> buffer((size_t)boot.size);
    EXPECT_EQ(boot.size, dvd_image_GetBootImage(image, buffer.data()));
    EXPECT_EQ(boot.hash, Fnv1a(std::string(buffer.begin(), buffer.end())));
  } else {
    EXPECT_EQ(0, dvd_image_IsoCanBoot(image));
    EXPECT_EQ(0, dvd_image_GetBootImageSize(image));
  }
  dvd_image_Close(image);
}

TEST_P(IsoMasteredImage, AHostWalkFindsNoContradiction) {
  // The walk opens the image itself from the path, so this test holds no handle of its own. A
  // false udf shows that the ISO 9660 reader served it.
  const WalkResult r = WalkImage(ImagePath(GetParam().image).c_str());
  EXPECT_TRUE(r.opened);
  EXPECT_FALSE(r.udf);
  EXPECT_EQ(std::vector<std::string>(), r.faults);
}

// Each source tree is mastered by both tools, and each of the eight images runs through all three
// tests. The plain pair shares one tree, yet only the genisoimage one expects hidden names.
INSTANTIATE_TEST_SUITE_P(
    Tools, IsoMasteredImage,
    testing::Values(MasteredImage{"iso-plain-genisoimage.iso", "iso-src-plain", "PLAIN_GENISOIMAGE", false, "HIDDEN", ""},
                    MasteredImage{"iso-plain-xorriso.iso", "iso-src-plain", "PLAIN_XORRISO", false, "", ""},
                    MasteredImage{"iso-joliet-genisoimage.iso", "iso-src-joliet", "Joliet Vol", true, "", ""},
                    MasteredImage{"iso-joliet-xorriso.iso", "iso-src-joliet", "Joliet Vol", true, "", ""},
                    MasteredImage{"iso-noemul-genisoimage.iso", "iso-src-noemul", "NOEMUL", true, "", "BOOT/LOADER.BIN"},
                    MasteredImage{"iso-noemul-xorriso.iso", "iso-src-noemul", "NOEMUL", true, "", "BOOT/LOADER.BIN"},
                    MasteredImage{"iso-floppy-genisoimage.iso", "iso-src-floppy", "FLOPPY", true, "", "BOOT/FLOPPY.IMG"},
                    MasteredImage{"iso-floppy-xorriso.iso", "iso-src-floppy", "FLOPPY", true, "", "BOOT/FLOPPY.IMG"}));

}  // namespace
