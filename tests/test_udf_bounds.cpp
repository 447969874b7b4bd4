// Hostile UDF images of a few megabytes that the reader must refuse
// quickly and in little memory: a directory containing itself, a chain
// 2000 levels deep, and a File Set Descriptor or a directory claiming
// nearly 2^30 bytes of a partition that claims 4 GiB. Each is opened in a
// child whose time and peak memory are measured.
#include <gtest/gtest.h>

#include <cstdio>
#include <functional>

#include "support/HostileOpen.h"
#include "support/UdfImageBuilder.h"
#include "support/UdfReaderHarness.h"

using namespace udf_image;

namespace {

const uint32_t kNearly2To30 = (1u << 30) - 2048;
const long long kMemoryBound = 64ll << 20;

// Pads a volume with unused blocks to about three megabytes.
void Pad(Volume &v) { v.AllocBlocks(1500); }

Bytes ContainsItself() {
  Volume v;
  const uint32_t root = v.AllocBlocks(1);
  v.PutDirectory(root, {v.ParentEntry(root), v.Entry(u"me", root, kCharDir)});
  v.fileSet.rootBlock = root;
  Pad(v);
  return v.Build();
}

Bytes FileSetClaimingNearly2To30() {
  Volume v;
  v.fileSet.rootBlock = AddTree(v, Dir(u"", {}));
  Pad(v);
  v.partitions[0].length = 1 << 21;
  v.logicalVolumes[0].fileSetLength = kNearly2To30;
  return v.Build();
}

Bytes DirectoryClaimingNearly2To30() {
  Volume v;
  const uint32_t root = v.AllocBlocks(1);
  FileEntry fe;
  fe.fileType = kTypeDir;
  fe.size = kNearly2To30;
  fe.extents = {Extent{kNearly2To30, v.AllocBlocks(1)}};
  v.PutBlocks(root, MakeFileEntry(fe, 2048, root));
  v.fileSet.rootBlock = root;
  Pad(v);
  v.partitions[0].length = 1 << 21;
  return v.Build();
}

struct BoundCase {
  const char *name;
  std::function<Bytes()> make;
};

void PrintTo(const BoundCase &c, std::ostream *os) { *os << c.name; }

const BoundCase kCases[] = {
    {"directory_containing_itself", ContainsItself},
    {"chain_2000_deep", [] { return NestedDirectories(2000).Build(); }},
    {"file_set_claiming_nearly_2_to_30", FileSetClaimingNearly2To30},
    {"directory_claiming_nearly_2_to_30", DirectoryClaimingNearly2To30},
};

class UdfBounds : public ::testing::TestWithParam<BoundCase> {};

TEST_P(UdfBounds, RefusedQuicklyInLittleMemory) {
  const Bytes image = GetParam().make();
  ASSERT_GE(image.size(), 2u << 20);
  ASSERT_LE(image.size(), 8u << 20);
  const MeasuredRun run = RunMeasured(
      [&image]() {
        udf_test::UdfMemoryReader r(image);
        const HRESULT result = r.Open();
        return result == S_FALSE ? std::string() : "open gave " + std::to_string((long)result);
      },
      4 * kMemoryBound, 30.0);
  ASSERT_TRUE(run.finished) << run.failure;
  EXPECT_EQ("", run.complaint);
  EXPECT_LT(run.seconds, HostileSecondsBound());
  if (run.memoryMeasured) {
    EXPECT_LT(run.peakGrowthBytes, kMemoryBound);
  }
  std::printf("%s: %.3f s, %lld KiB\n", GetParam().name, run.seconds, run.peakGrowthBytes >> 10);
}

INSTANTIATE_TEST_SUITE_P(Hostile, UdfBounds, ::testing::ValuesIn(kCases), udf_test::CaseName());

}  // namespace
