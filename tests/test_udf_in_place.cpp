// Reading a volume in place, through one view of the image file whose
// stretches give their pages back as the walk leaves them: a tree spread
// over many more stretches than the reader keeps at once gives the model
// the stream gives, a damaged entry late in the walk fails or is left out
// the same way, and the same reader opens again afterwards.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/PositionalFile.h"
#include "support/TestPaths.h"
#include "support/UdfImageBuilder.h"
#include "support/UdfReaderHarness.h"

using namespace udf_image;
using udf_test::UdfMemoryReader;

namespace {

// Each file's data lies before its File Entry, so the entries of a
// directory lie a few blocks apart, as mastering tools place them.
const unsigned kDirs = 24;
const unsigned kFilesPerDir = 60;
const size_t kFileSize = 6000;

struct Spread {
  Bytes image;
  uint32_t damagedBlock = 0;  // the File Entry damaged where asked
};

Spread SpreadTree(bool damaged) {
  Volume v;
  Spread out;
  const uint32_t root = v.AllocBlocks(1);
  std::vector<Fid> rootEntries = {v.ParentEntry(root)};
  for (unsigned d = 0; d < kDirs; d++) {
    const uint32_t dir = v.AllocBlocks(1);
    std::vector<Fid> entries = {v.ParentEntry(root)};
    for (unsigned f = 0; f < kFilesPerDir; f++) {
      const std::string data(kFileSize, (char)('a' + (d * 7 + f) % 26));
      uint32_t entry = v.AddFile(Bytes(data.begin(), data.end()));
      if (damaged && d == kDirs - 2 && f == kFilesPerDir / 2) {
        FileEntry fe;
        fe.fault = TagFault::Checksum;
        v.PutBlocks(entry, MakeFileEntry(fe, v.BlockSize(), entry));
        out.damagedBlock = entry;
      }
      std::string name = "f" + std::to_string(f);
      entries.push_back(v.Entry(std::u16string(name.begin(), name.end()), entry));
    }
    v.PutDirectory(dir, entries);
    std::string name = "d" + std::to_string(d);
    rootEntries.push_back(v.Entry(std::u16string(name.begin(), name.end()), dir, 0x02));
  }
  v.PutDirectory(root, rootEntries);
  v.fileSet.rootBlock = root;
  out.image = v.Build();
  return out;
}

// The whole model, as one string: each reference with its name, item and
// extents, and each directory's entries left out with their reasons.
std::string Model(const NArchive::NUdf::CVolumeReader &reader) {
  std::string out = "items=" + std::to_string(reader.Items.Size()) + " files=" + std::to_string(reader.Files.Size()) +
                    " skipped=" + std::to_string(reader.NumSkipped) + "\n";
  if (reader.LogVols.Size() == 0 || reader.LogVols[0].FileSets.Size() == 0)
    return out;
  const auto &refs = reader.LogVols[0].FileSets[0].Refs;
  for (unsigned i = 0; i < refs.Size(); i++) {
    const auto &file = reader.Files[(unsigned)refs[i].FileIndex];
    out += std::to_string(refs[i].Parent) + " " +
           std::string((const char *)file.Identifier.Bytes, file.Identifier.Length) + " ";
    const auto *item = reader.GetItemOfFile(refs[i].FileIndex);
    if (item) {
      out += std::to_string(item->Size) + (item->IsDir() ? "/" : "");
      for (const auto &e : reader.ExtentsOf(*item))
        out += " " + std::to_string(e.BlockPos) + ":" + std::to_string(e.LengthAndType);
      for (const auto &s : item->Skipped)
        out += " skipped " + std::to_string(s.FileIndex) + " " + FailReasonText(s.Reason);
    }
    out += "\n";
  }
  return out;
}

TEST(UdfInPlace, ASpreadTreeReadsAsThroughTheStream) {
  const std::string dir = MakeTempDir("udf_in_place");
  for (const bool damaged : {false, true}) {
    const Spread spread = SpreadTree(damaged);
    // Twice the stretches the reader keeps at once, and more.
    ASSERT_GT(spread.image.size(), (size_t)8 << 20);
    const std::string path = dir + (damaged ? "/damaged.img" : "/spread.img");
    ASSERT_TRUE(WriteImage(path, spread.image));
    NPlatform::PositionalFile file;
    ASSERT_EQ(0, file.Open(path.c_str()));
    for (const bool allRevisions : {false, true}) {
      const std::string what = std::string(damaged ? "damaged" : "whole") + (allRevisions ? ", every revision" : "");
      NArchive::NUdf::CReadOptions options;
      options.AllRevisions = allRevisions;
      UdfMemoryReader streamed(spread.image);
      const HRESULT expected = streamed.Open(options);
      EXPECT_EQ(damaged && !allRevisions ? S_FALSE : S_OK, expected) << what;
      options.ImageFile = &file;
      UdfMemoryReader inPlace(spread.image);
      // The same reader twice: the view ends with each open and is made
      // again by the next.
      for (int round = 0; round < 2; round++) {
        EXPECT_EQ(expected, inPlace.Open(options)) << what;
        EXPECT_STREQ(FailReasonText(streamed.reader.Failure), FailReasonText(inPlace.reader.Failure)) << what;
        EXPECT_EQ(Model(streamed.reader), Model(inPlace.reader)) << what;
      }
      if (damaged && allRevisions) {
        EXPECT_EQ(1u, inPlace.reader.NumSkipped) << what;
      }
    }
  }
}

}  // namespace
