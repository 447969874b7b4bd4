// Replays the fuzzing seeds and every saved finding: each input goes to
// both readers and the disc view from memory and, by its path, through the
// exports, which must answer consistently, quickly and, for the findings,
// within the hostile-image memory bound. The seeds themselves are real
// images.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <set>

#include "source/ContainerParsers.h"
#include "support/ContainerDrive.h"
#include "support/DiscDrive.h"
#include "support/ExportWalk.h"
#include "support/HostileOpen.h"
#include "support/ReaderDrive.h"
#include "support/TestPaths.h"
#include "support/UdfReaderHarness.h"

namespace {

namespace fs = std::filesystem;

// The error code keeps a missing folder from throwing; it gives an empty list instead. The seed
// tests reject an empty list, while the findings test accepts one, as there may be nothing saved.
// Dot files are skipped as housekeeping, not input.
std::vector<std::string> FilesIn(const std::string &folder) {
  std::vector<std::string> files;
  std::error_code error;
  for (const fs::directory_entry &e : fs::directory_iterator(folder, error))
    if (e.is_regular_file() && e.path().filename().string()[0] != '.')
      files.push_back(e.path().string());
  // Directory order is unspecified; sorting makes runs and their failure output comparable.
  std::sort(files.begin(), files.end());
  return files;
}

// Binary mode and the stream-buffer iterators keep each byte, whitespace included. A file that
// cannot be opened reads as empty.
std::vector<uint8_t> ReadBytes(const std::string &path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

struct Replayed {
  HRESULT iso, udf;
  WalkResult walk;
  disc_test::ViewDrive view;
  double seconds;
};

// The two readers and the view share one buffer, while the exports open the file by themselves.
// The time covers all four and the loading, so the bound applies to their sum.
Replayed Replay(const std::string &path) {
  // A steady clock, so that a change of the system time cannot distort the measurement.
  const auto start = std::chrono::steady_clock::now();
  const std::vector<uint8_t> bytes = ReadBytes(path);
  Replayed r;
  r.iso = reader_drive::DriveIsoReader(bytes.data(), bytes.size());
  r.udf = reader_drive::DriveUdfReader(bytes.data(), bytes.size());
  r.walk = WalkImage(path.c_str());
  r.view = disc_test::DriveViewBytes(bytes.data(), bytes.size());
  r.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  return r;
}

// Each fault becomes a failure of its own without stopping the test, so one run shows every
// complaint about every input.
void ExpectConsistentAndQuick(const std::string &path, const Replayed &r) {
  for (const std::string &f : r.walk.faults)
    ADD_FAILURE() << path << ": " << f;
  for (const std::string &f : r.view.faults)
    ADD_FAILURE() << path << ": view: " << f;
  EXPECT_LT(r.seconds, HostileSecondsBound()) << path;
}

TEST(FuzzReplay, IsoSeedsOpenAsIso) {
  const std::vector<std::string> seeds = FilesIn(SourcePath("fuzz/corpus/iso"));
  ASSERT_FALSE(seeds.empty());
  for (const std::string &seed : seeds) {
    const Replayed r = Replay(seed);
    EXPECT_EQ(S_OK, r.iso) << seed;
    // Opening is not enough: the exports must also have chosen the ISO side and not the UDF one.
    EXPECT_TRUE(r.walk.opened && !r.walk.udf) << seed;
    EXPECT_TRUE(r.view.opened && r.view.entries > 0) << seed;
    ExpectConsistentAndQuick(seed, r);
  }
}

// Unlike the ISO seeds, these need not open; they must merely replay without faults and in time.
TEST(FuzzReplay, UdfSeedsReplayConsistently) {
  const std::vector<std::string> seeds = FilesIn(SourcePath("fuzz/corpus/udf"));
  ASSERT_FALSE(seeds.empty());
  for (const std::string &seed : seeds)
    ExpectConsistentAndQuick(seed, Replay(seed));
}

// Mutations start from what the seeds open: together they hold a volume of
// every UDF revision and a partition of every map type, each read whole.
TEST(FuzzReplay, UdfSeedsOpenEveryRevisionAndMapType) {
  std::set<unsigned> revisions;
  std::set<int> maps;
  for (const std::string &seed : FilesIn(SourcePath("fuzz/corpus/udf"))) {
    udf_test::UdfMemoryReader m(ReadBytes(seed));
    if (m.OpenAllRevisions() != S_OK || m.reader.LogVols.Size() == 0)
      continue;
    const NArchive::NUdf::CLogVol &vol = m.reader.LogVols[0];
    revisions.insert(vol.UdfRevision);
    for (unsigned i = 0; i < vol.PartitionMaps.Size(); i++)
      maps.insert((int)vol.PartitionMaps[i].Kind);
  }
  EXPECT_EQ((std::set<unsigned>{0x102, 0x150, 0x200, 0x201, 0x250, 0x260}),
            std::set<unsigned>(revisions.lower_bound(0x102), revisions.end()));
  using NArchive::NUdf::EMapKind;
  EXPECT_EQ((std::set<int>{(int)EMapKind::Physical, (int)EMapKind::Virtual, (int)EMapKind::Sparable,
                           (int)EMapKind::Metadata}),
            maps);
}

// The containers' seeds are good sets: each opens without a fault.
TEST(FuzzReplay, ContainerSeedsOpen) {
  const std::vector<std::string> seeds = FilesIn(SourcePath("fuzz/corpus/containers"));
  ASSERT_FALSE(seeds.empty());
  for (const std::string &seed : seeds) {
    const std::vector<uint8_t> bytes = ReadBytes(seed);
    if (bytes[0] == container_test::kCue && !source::CueSheetsRead())
      continue;  // a build without libcue refuses them
    const container_test::ContainerDrive d = container_test::DriveContainer(bytes.data(), bytes.size());
    EXPECT_EQ(source::ContainerResult::Opened, d.result) << seed << ": " << d.reason;
    for (const std::string &f : d.faults)
      ADD_FAILURE() << seed << ": " << f;
  }
}

// Findings include memory blow-ups, so each runs in a measured child held
// to the hostile-image bounds.
TEST(FuzzReplay, SavedFindingsStayFixed) {
  for (const std::string &finding : FilesIn(SourcePath("fuzz/regressions"))) {
    HostileReport report;
    // The bound depends on the size of the finding, so a small file that makes the readers
    // allocate a lot stands out.
    report.memoryBound = HostileMemoryBound(FileSize(finding));
    report.run = RunMeasured(
        [&]() {
          // Whether the readers accept or refuse a finding is not judged here. The faults travel
          // back as one text, empty when there are none, so that the verdict can be reached
          // outside the child.
          const Replayed r = Replay(finding);
          std::string complaint;
          for (const std::string &f : r.walk.faults)
            complaint += f + "; ";
          for (const std::string &f : r.view.faults)
            complaint += "view: " + f + "; ";
          return complaint;
        },
        2 * report.memoryBound, 30.0);
    report.summary = std::to_string(report.run.seconds) + " s, " + std::to_string(report.run.peakGrowthBytes >> 10) +
                     " KiB";
    EXPECT_EQ("", report.Verdict()) << finding;
  }
}

}  // namespace
