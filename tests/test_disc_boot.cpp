// The El Torito catalog through the disc view: every entry of images whose
// catalogs xorriso reported, with their sizes and bytes, and the boot entry
// on the ISO side of a UDF bridge.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "support/DiscViewTest.h"
#include "support/IsoImageBuilder.h"
#include "support/TestPaths.h"

using namespace disc;

namespace {

// Reads the image file directly, without the disc view, as the independent side of the comparison.
// A failed open or a short read returns an empty string, not a partly filled one.
std::string ImageBytes(const std::string &path, uint64_t offset, uint64_t size) {
  std::ifstream in(path, std::ios::binary);
  in.seekg((std::streamoff)offset);
  std::string bytes((size_t)size, '\0');
  in.read(&bytes[0], (std::streamsize)size);
  return in ? bytes : std::string();
}

// Collects a boot image through ReadBoot, going on from wherever the last call stopped. An image
// over 100000 bytes takes several calls, the second from an offset that is not a multiple of 2048.
// A read that ends early gives a marker instead of a zero-padded buffer.
std::string BootBytes(const Disc &d, const BootEntry &e) {
  std::string out((size_t)e.size, '\0');
  uint64_t done = 0;
  while (done < e.size) {
    const int64_t n = d.ReadBoot(e, done, &out[(size_t)done], 100000);
    if (n <= 0)
      return "<short>";
    done += (uint64_t)n;
  }
  return out;
}

// Puts the numeric emulation type into the report's words; a value above 4 becomes "?", which
// shows up as a mismatch.
const char *XorrisoEmulation(uint8_t emulation) {
  static const char *const names[] = {"none", "fd1.2", "fd1.4", "fd2.8", "hd"};
  return emulation < 5 ? names[emulation] : "?";
}

TEST(DiscBoot, EveryEntryHasTheSizeAndBytesXorrisoExtracts) {
  for (const char *name : {"boot-sections-xorriso.iso", "boot-uefi-zero-xorriso.iso", "boot-hd-genisoimage.iso",
                           "boot-floppies-xorriso.iso"}) {
    SCOPED_TRACE(name);
    const std::string path = TestImagePath(name);
    OpenResult result;
    std::unique_ptr<Disc> d = Disc::Open(path, &result);
    ASSERT_TRUE(d) << result.message;
    EXPECT_EQ(d->BootReason(), "");
    // number, platform, bootable, emulation, segment, system type, sectors,
    // load block, extracted offset, extracted size
    std::ifstream report(path + ".boot");
    // One tab-separated line for each entry, in the order of the catalog. The entry number and the
    // segment are not compared.
    std::vector<std::vector<std::string>> lines;
    for (std::string line; std::getline(report, line);) {
      std::vector<std::string> f;
      std::stringstream s(line);
      for (std::string part; std::getline(s, part, '\t');)
        f.push_back(part);
      lines.push_back(f);
    }
    // The counts must agree first, because the loop indexes both lists together; the check for ten
    // fields does the same for f[9].
    ASSERT_EQ(d->BootEntries().size(), lines.size());
    for (size_t i = 0; i < lines.size(); i++) {
      const BootEntry &e = d->BootEntries()[i];
      const std::vector<std::string> &f = lines[i];
      ASSERT_EQ(f.size(), 10u);
      EXPECT_EQ(BootPlatformName(e.platform), f[1]);
      EXPECT_EQ(e.bootable, f[2] == "y");
      EXPECT_EQ(XorrisoEmulation(e.emulation), f[3]);
      EXPECT_EQ(e.systemType, std::stoul(f[5], nullptr, 16));
      EXPECT_EQ(e.sectorCount, std::stoul(f[6]));
      EXPECT_EQ(e.loadBlock, std::stoul(f[7]));
      // Widened before multiplying, so that a load block past 4 GiB would not wrap.
      EXPECT_EQ((uint64_t)e.loadBlock * 2048, std::stoull(f[8]));
      EXPECT_EQ(e.size, std::stoull(f[9])) << "entry " << i;
      // The offset comes from the report, not from the entry, so a wrong load block cannot make
      // both sides agree.
      EXPECT_EQ(BootBytes(*d, e), ImageBytes(path, std::stoull(f[8]), e.size)) << "entry " << i;
    }
  }
}

TEST(DiscBoot, TheBridgeSampleListsItsBootImage) {
  OpenResult result;
  std::unique_ptr<Disc> d = Disc::Open(SourcePath("samples/sample.iso"), &result);
  ASSERT_TRUE(d) << result.message;
  // Rock Ridge holds the same files as UDF there, and more of them.
  ASSERT_EQ(d->DefaultTree()->Kind(), TreeKind::RockRidge);
  ASSERT_EQ(d->BootEntries().size(), 1u);
  const BootEntry &e = d->BootEntries()[0];
  EXPECT_EQ(e.section, -1);
  EXPECT_EQ(e.platform, 0);
  EXPECT_EQ(e.size, 2048u);
  // The boot image is the file the tree names boot/boot.img.
  const Tree *udf = d->GetTree(TreeKind::Udf);
  EXPECT_EQ(BootBytes(*d, e), disc_test::ReadAll(*udf, *udf->Find("boot/boot.img")));
  char past[4];
  EXPECT_EQ(d->ReadBoot(e, e.size, past, sizeof past), 0);
}

// The exports refuse such an image as a whole; the view keeps its files.
TEST(DiscBoot, ADamagedCatalogLeavesTheFileTreesServed) {
  iso_test::Options o;
  o.boot = true;
  o.bootEntry = iso_test::Boot(0, 4);
  o.bootData = std::string(2048, 'L');
  o.joliet = true;
  iso_test::Built built =
      iso_test::BuildImage(iso_test::Node::Dir("", {iso_test::Node::File("README.TXT;1", "boot disc")}), o);
  // In an El Torito validation entry bytes 30 and 31 are 0x55 and 0xAA. The change is made after
  // the image is built, so only the catalog is damaged.
  built.bytes[(size_t)built.catalogLba * iso_test::kBlock + 31] = 0xAB;  // key byte
  disc_test::MemoryDisc m = disc_test::OpenBytes(built.bytes);
  ASSERT_TRUE(m.disc) << m.result.message;
  EXPECT_TRUE(m.disc->BootEntries().empty());
  EXPECT_NE(m.disc->BootReason().find("El Torito"), std::string::npos) << m.disc->BootReason();
  // Both trees must still find and read the file, not merely exist.
  for (TreeKind kind : {TreeKind::Iso9660, TreeKind::Joliet}) {
    const Tree *tree = m.disc->GetTree(kind);
    ASSERT_TRUE(tree) << TreeKindTitle(kind);
    const Entry *file = tree->Find("README.TXT");
    ASSERT_TRUE(file) << TreeKindTitle(kind);
    EXPECT_EQ(disc_test::ReadAll(*tree, *file), "boot disc");
  }
}

}  // namespace
