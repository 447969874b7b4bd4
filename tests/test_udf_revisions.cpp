// The reader with every revision read, on images of the mastering tools:
// mkudffs at each revision and medium, files written by udfclient, and
// pycdlib's UDF 2.60 bridge; the exports' reading of the same images keeps
// its refusals.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <string>

#include "Udf/UdfDString.h"
#include "support/TestPaths.h"
#include "support/UdfReaderHarness.h"

using udf_test::UdfMemoryReader;
using namespace NArchive::NUdf;

namespace {

std::vector<uint8_t> ReadFileBytes(const std::string &path) {
  std::ifstream in(path, std::ios::binary | std::ios::ate);
  std::vector<uint8_t> bytes((size_t)in.tellg());
  in.seekg(0);
  in.read(reinterpret_cast<char *>(bytes.data()), (std::streamsize)bytes.size());
  return bytes;
}

std::string Narrow(const UString &s) {
  std::string out;
  for (const char16_t c : s)
    out += (char)c;
  return out;
}

// Every path below the root, '/'-joined, with its item.
std::map<std::string, const CItem *> Tree(const CVolumeReader &reader) {
  std::map<std::string, const CItem *> tree;
  const CRecordVector<CRef> &refs = reader.LogVols[0].FileSets[0].Refs;
  std::vector<std::string> paths(refs.Size());
  for (unsigned r = 1; r < refs.Size(); r++) {
    const CFile &file = reader.Files[(unsigned)refs[r].FileIndex];
    const std::string name = Narrow(FileName(file.Identifier.Data(), file.Identifier.Size()));
    const std::string &parent = paths[(unsigned)refs[r].Parent];
    paths[r] = parent.empty() ? name : parent + "/" + name;
    tree[paths[r]] = reader.GetItemOfFile(refs[r].FileIndex);
  }
  return tree;
}

std::vector<uint8_t> Data(CVolumeReader &reader, const CItem &item) {
  std::vector<uint8_t> data((size_t)item.Size);
  UInt32 done = 0;
  EXPECT_EQ(FailReason::None, reader.ReadData(item, 0, data.data(), (UInt32)data.size(), done));
  data.resize(done);
  return data;
}

TEST(UdfRevisions, EveryMkudffsRevisionAndMediumOpens) {
  const std::string dir = TestImagePath("udf-revisions/mkudffs");
  unsigned images = 0;
  for (const auto &entry : std::filesystem::directory_iterator(dir)) {
    const std::string name = entry.path().stem().string();  // "2.50-bdr"
    const std::string rev = name.substr(0, name.find('-')), media = name.substr(name.find('-') + 1);
    UdfMemoryReader r(ReadFileBytes(entry.path().string()));
    images++;
    if (r.OpenAllRevisions() != S_OK) {
      ADD_FAILURE() << name << ": " << FailReasonText(r.reader.Failure);
      continue;
    }
    ASSERT_EQ(1u, r.reader.LogVols.Size()) << name;
    const CLogVol &vol = r.reader.LogVols[0];
    EXPECT_EQ("MK " + rev + " " + media, Narrow(LogVolName(vol.Identifier))) << name;
    const unsigned revision = (unsigned)(rev[0] - '0') << 8 | (unsigned)(rev[2] - '0') << 4 | (unsigned)(rev[3] - '0');
    EXPECT_EQ(revision, vol.UdfRevision) << name;
    ASSERT_EQ(1u, vol.FileSets.Size()) << name;
    // An empty file system: the root, a directory, holding at most the
    // hidden file of 1.50's sparable media that lists unusable space.
    std::vector<std::string> names;
    for (const auto &e : Tree(r.reader))
      names.push_back(e.first);
    const bool sparable150 = rev == "1.50" && (media == "cdrw" || media == "dvdrw");
    EXPECT_EQ(sparable150 ? std::vector<std::string>{"Non-Allocatable Space"} : std::vector<std::string>{}, names)
        << name;
    const CItem *root = r.reader.GetItemOfFile(vol.FileSets[0].Refs[0].FileIndex);
    ASSERT_NE(nullptr, root) << name;
    EXPECT_TRUE(root->IsDir()) << name;
    // Extended File Entries from 2.00 on, except where the medium is written
    // at 1.50's rules.
    EXPECT_EQ(rev >= "2.00", root->HasCreationTime) << name;
  }
  EXPECT_EQ(48u, images);
}

// What the exports keep refusing: Extended File Entries, 512-byte sectors,
// type 2 maps and anchors only at sector 256.
TEST(UdfRevisions, TheExportsReadingKeepsItsRefusals) {
  const struct {
    const char *name;
    FailReason reason;
  } cases[] = {
      {"2.01-dvd", FailReason::ExtendedFileEntry},
      {"1.02-hd", FailReason::NoSignature},
      {"1.50-dvdrw", FailReason::UnsupportedPartitionMap},
      {"1.50-cdr", FailReason::NoSignature},
      {"2.60-bdr", FailReason::NoSignature},
  };
  for (const auto &c : cases) {
    UdfMemoryReader r(ReadFileBytes(TestImagePath(std::string("udf-revisions/mkudffs/") + c.name + ".img")));
    EXPECT_EQ(S_FALSE, r.Open()) << c.name;
    EXPECT_STREQ(FailReasonText(c.reason), FailReasonText(r.reader.Failure)) << c.name;
  }
}

void ExpectWrittenTree(const std::string &image, bool withLink) {
  UdfMemoryReader r(ReadFileBytes(TestImagePath("udf-revisions/" + image)));
  ASSERT_EQ(S_OK, r.OpenAllRevisions()) << image << ": " << FailReasonText(r.reader.Failure);
  const std::map<std::string, const CItem *> tree = Tree(r.reader);
  std::vector<std::string> names;
  for (const auto &e : tree)
    names.push_back(e.first);
  std::vector<std::string> expected = {"hello.txt", "sub", "sub/data.bin", "sub/deep.txt"};
  if (withLink)
    expected.insert(expected.begin() + 1, "link");
  EXPECT_EQ(expected, names) << image;
  const std::string src = TestImagePath("udf-revisions/udfclient-src/");
  for (const char *file : {"hello.txt", "sub/data.bin", "sub/deep.txt"}) {
    ASSERT_TRUE(tree.count(file)) << image << " " << file;
    EXPECT_EQ(ReadFileBytes(src + file), Data(r.reader, *tree.at(file))) << image << " " << file;
  }
  EXPECT_TRUE(tree.at("sub")->IsDir());
  if (withLink) {
    const CItem &link = *tree.at("link");
    EXPECT_EQ(12, link.IcbTag.FileType);
    UString target;
    EXPECT_EQ(FailReason::None, r.reader.ReadSymlink(link, target));
    EXPECT_EQ(u"sub/deep.txt", target);
  }
}

TEST(UdfRevisions, UdfclientFilesListWithTheirBytes) {
  ExpectWrittenTree("udfclient-2.01-2048.img", false);
  ExpectWrittenTree("udfclient-2.01-512.img", false);
}

TEST(UdfRevisions, PycdlibBridgeWithASymbolicLink) {
  ExpectWrittenTree("pycdlib-2.60.iso", true);
  // The exports refuse the link's file type, so the host sees Joliet.
  UdfMemoryReader r(ReadFileBytes(TestImagePath("udf-revisions/pycdlib-2.60.iso")));
  EXPECT_EQ(S_FALSE, r.Open());
  EXPECT_EQ(FailReason::UnsupportedFileType, r.reader.Failure);
}

}  // namespace
