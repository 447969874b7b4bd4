// A fixed-seed sweep of corruptions of real images (and, at the end, of
// every container format's control file): every corrupted image
// is opened and walked through the exports and must be refused or serve a
// consistent tree, quickly. The corruptions are spread evenly over the
// descriptor, directory, file entry and catalog blocks; in UDF blocks half
// of them get their tag checksum and CRC made right again, so that they
// reach the parsers behind the tag check.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>

#include "source/ContainerParsers.h"
#include "support/ContainerDrive.h"
#include "support/ExportWalk.h"
#include "support/CsoBuilder.h"
#include "support/DiscDrive.h"
#include "support/HostileOpen.h"
#include "support/IsoWalkAgreement.h"
#include "support/RawSectorBuilder.h"
#include "support/TestPaths.h"
#include "support/UdfTagSeal.h"

namespace {

// The sweep addresses everything as sector * kSector plus an offset. Classify divides the image
// size by it and rounds down, so a partial sector at the end is never picked as a target.
const size_t kSector = 2048;
#ifdef _WIN32
// Every open under Wine goes through its file layer: fewer, same seed.
const unsigned kMutationsPerImage = 1000;
#else
const unsigned kMutationsPerImage = 3000;
#endif

// A path that cannot be opened gives an empty vector, not an error. The size assertion at the top
// of the test turns that into a failure.
std::vector<uint8_t> ReadBytes(const std::string &path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Overwrites part of a file in place; the file is closed again before the
// library opens it.
bool Patch(const std::string &path, size_t offset, const uint8_t *bytes, size_t size) {
  // Mode "r+b" needs an existing file and keeps its contents; a "w" mode would empty the image
  // before the patch.
  FILE *f = std::fopen(path.c_str(), "r+b");
  if (!f)
    return false;
  const bool ok = std::fseek(f, (long)offset, SEEK_SET) == 0 && std::fwrite(bytes, 1, size, f) == size;
  // fclose stands first so that the file is closed even when the write failed, and its result
  // counts because buffered bytes may reach the disk only there.
  return std::fclose(f) == 0 && ok;
}

// Both fields are positions in the whole image, not in a sector, and end is exclusive.
struct Tag {
  size_t offset;
  size_t end;  // of the bytes its CRC covers
};

// The order matters: Mutator::Next treats kUdfVolume and all after it as UDF areas that may be
// resealed, and kAreaNames is indexed by these values.
enum Area { kIsoDescriptors, kIsoDirectories, kBootCatalog, kUdfVolume, kUdfFileSet, kUdfFileEntries, kUdfDirectories };
const char *const kAreaNames[] = {"ISO descriptors", "ISO directories and path tables",
                                  "boot catalog",    "UDF volume structure",
                                  "UDF file set",    "UDF file entries",
                                  "UDF directories"};

struct Sector {
  size_t index;
  Area area;
};

// Holds the uncorrupted bytes with a map of where their structures lie. Nothing changes after the
// constructor, so the test can restore from bytes, and the pointers TagHolding returns stay valid.
class SweepImage {
 public:
  explicit SweepImage(std::vector<uint8_t> bytes) : bytes(std::move(bytes)) { Classify(); }

  std::vector<uint8_t> bytes;
  // An area gets a key only when a sector is pushed into it, so no list in here is empty.
  std::map<Area, std::vector<size_t>> sectors;
  // Ascending by offset, because Classify visits the sectors in order and FindTags goes upwards
  // within each.
  std::vector<Tag> tags;

  // The tag whose covered bytes hold offset, if any.
  const Tag *TagHolding(size_t offset) const {
    // The last match wins, which is the tag that starts closest before offset. With tags covering
    // 0 to 500 and 40 to 100, offset 60 gives the second.
    const Tag *found = nullptr;
    for (const Tag &t : tags)
      if (t.offset <= offset && offset < t.end)
        found = &t;
    return found;
  }

 private:
  const uint8_t *At(size_t sector) const { return &bytes[sector * kSector]; }

  // A sector made up of 0x00 and 0xEE bytes alone is left out of the sweep, an all-zero one
  // included. One byte of another value, such as 0x01, makes the sector a target.
  bool IsData(size_t sector) const {
    bool any = false;
    for (size_t i = 0; i < kSector; i++) {
      const uint8_t b = At(sector)[i];
      if (b != 0 && b != 0xEE)
        return false;
      any = any || b != 0;
    }
    return true;
  }

  void FindTags(size_t sector) {
    // The bound keeps the whole 16-byte tag inside the sector, so the last place tried is 2032.
    // UDF directories pack their descriptors at multiples of four bytes, hence the step.
    for (size_t o = 0; o + 16 <= kSector; o += 4) {
      const uint8_t *p = At(sector) + o;
      if (!udf_seal::IsTag(p))
        continue;
      const size_t start = sector * kSector + o;
      // The CRC length at byte 10 does not count the tag itself: a length of 496 ends the range
      // 512 bytes after the tag's start. It may run into later sectors, but is cut at the end of
      // the image.
      tags.push_back({start, std::min(bytes.size(), start + 16 + udf_seal::Le16(p + 10))});
    }
  }

  bool IsIsoDescriptor(size_t sector) const { return std::memcmp(At(sector) + 1, "CD001", 5) == 0; }
  bool IsBootCatalog(size_t sector) const {
    const uint8_t *p = At(sector);
    // The validation entry that opens an El Torito catalog starts with 1 and carries the key bytes
    // 55 AA at 30 and 31.
    return p[0] == 1 && p[30] == 0x55 && p[31] == 0xAA;
  }

  void Classify() {
    const size_t count = bytes.size() / kSector;
    // ISO 9660 leaves sectors 0 to 15 to the system, so structures are looked for from 16 on.
    for (size_t s = 16; s < count; s++) {
      if (IsData(s))
        continue;
      // Must run before the area is chosen, as the last branch below looks at the tag found most
      // recently.
      FindTags(s);
      // What no branch recognises stays here: directory records and path tables have no signature
      // to test for.
      Area area = kIsoDirectories;
      if (IsIsoDescriptor(s))
        area = kIsoDescriptors;
      else if (IsBootCatalog(s))
        area = kBootCatalog;
      else if (udf_seal::IsTag(At(s))) {
        const uint16_t id = udf_seal::Le16(At(s));
        // Examples: tag 6 falls under the volume structure, 261 under the file entries.
        area = id == 256 ? kUdfFileSet : id == 257 ? kUdfDirectories : id > 256 ? kUdfFileEntries : kUdfVolume;
      } else if (!tags.empty() && tags.back().offset >= s * kSector &&
                 udf_seal::Le16(&bytes[tags.back().offset]) == 257) {
        // A directory can run on into a sector that starts in the middle of a descriptor. Such a
        // sector is known by its last tag, which must lie in this very sector and be a 257.
        area = kUdfDirectories;
      }
      sectors[area].push_back(s);
    }
  }
};

// Values on both sides of a limit: 0x7FF to 0x801 around the sector size, 0x7FFFFFFF and
// 0x80000000 around the sign bit, and so on.
const uint32_t kInteresting[] = {0,          1,          2,          0x7F,       0x80,       0xFF,      0x100,
                                 0x7FF,      0x800,      0x801,      0x7FFF,     0x8000,     0xFFFF,    0x10000,
                                 0x3FFFFFFF, 0x40000000, 0x7FFFFFFF, 0x80000000, 0xFFFFFFFE, 0xFFFFFFFF};

struct Mutation {
  size_t offset = 0;
  std::vector<uint8_t> bytes;  // written at offset
  std::string what;
};

// All choices come from one generator, so a mutation depends on the draws before it: number n can
// be repeated only by calling Next from 0 up to n with the same seed and image.
class Mutator {
 public:
  Mutator(const SweepImage &image, uint32_t seed) : _image(image), _rng(seed) {
    for (const auto &area : image.sectors)
      _areas.push_back(area.first);
  }

  // The n-th corruption: areas in turn, then a sector and a place in it
  // (mostly near the start, where the structures are).
  Mutation Next(unsigned n) {
    // Only areas present in the image take turns. With four of them, n = 5 goes to the second.
    const Area area = _areas[n % _areas.size()];
    const std::vector<size_t> &list = _image.sectors.at(area);
    const size_t sector = list[Below(list.size())];
    const size_t inSector = Below(2) ? Below(256) : Below(kSector);
    Mutation m;
    m.offset = sector * kSector + inSector;
    // The window starts as a copy of up to 64 original bytes, so those that Corrupt leaves alone
    // are written back unchanged.
    m.bytes.assign(_image.bytes.begin() + m.offset,
                   _image.bytes.begin() + std::min(_image.bytes.size(), m.offset + 64));
    // Corrupt changes m.bytes while the text is being built, so the window is already corrupted
    // when Reseal reads it.
    m.what = std::string(kAreaNames[area]) + ", sector " + std::to_string(sector) + " +" + std::to_string(inSector) +
             ": " + Corrupt(m.bytes);
    if (area >= kUdfVolume && Below(2))
      Reseal(m);
    return m;
  }

 private:
  size_t Below(size_t n) { return n ? _rng() % n : 0; }

  // A quarter of the values lie around the block count, a quarter are block numbers inside the
  // image, and half come from kInteresting. An image of 1000 blocks gives 999, 1000 or 1001 in the
  // first case; 1000 is the first block past the end.
  uint32_t Value() {
    const uint32_t blocks = (uint32_t)(_image.bytes.size() / kSector);
    switch (Below(4)) {
      case 0:
        return blocks + (uint32_t)Below(3) - 1;
      case 1:
        return (uint32_t)Below(blocks);
      default:
        return kInteresting[Below(sizeof kInteresting / sizeof kInteresting[0])];
    }
  }

  // Lowest byte first, stopping at the end of the buffer: 0x801 with width 4 becomes 01 08 00 00,
  // with width 1 just 01.
  void PutLe(std::vector<uint8_t> &b, size_t at, uint32_t v, int width) {
    for (int i = 0; i < width && at + i < b.size(); i++)
      b[at + i] = (uint8_t)(v >> (8 * i));
  }

  // Changes b in place and returns the text for the failure message. b must not be empty, since
  // several cases write b[0] unchecked.
  std::string Corrupt(std::vector<uint8_t> &b) {
    switch (Below(8)) {
      case 0:
        b[0] = (uint8_t)_rng();
        return "random byte";
      case 1:
        b[0] ^= (uint8_t)(1u << Below(8));
        return "bit flip";
      case 2:
        b[0] = Below(2) ? 0x00 : 0xFF;
        return "byte 00 or FF";
      case 3: {
        const uint32_t v = Value();
        // The width is 1 or 4 bytes, from 1 + 0 * 3 or 1 + 1 * 3.
        PutLe(b, 0, v, 1 + (int)Below(2) * 3);
        return "little-endian value " + std::to_string(v);
      }
      case 4: {
        // Both byte orders, as ISO 9660 records keep their numbers.
        const uint32_t v = Value();
        PutLe(b, 0, v, 4);
        for (int i = 0; i < 4 && 4 + i < (int)b.size(); i++)
          b[4 + i] = (uint8_t)(v >> (24 - 8 * i));
        return "both-endian value " + std::to_string(v);
      }
      case 5: {
        const size_t n = 8 + Below(56);
        std::fill(b.begin(), b.begin() + std::min(n, b.size()), 0);
        return "zeroed " + std::to_string(n) + " bytes";
      }
      case 6: {
        // Bytes of another structure of the same image.
        const Area area = _areas[Below(_areas.size())];
        const std::vector<size_t> &list = _image.sectors.at(area);
        const size_t from = list[Below(list.size())] * kSector + Below(256);
        // The smallest of the three keeps the copy inside both the window and the image.
        const size_t n = std::min<size_t>({8 + Below(56), b.size(), _image.bytes.size() - from});
        std::copy(_image.bytes.begin() + from, _image.bytes.begin() + from + n, b.begin());
        return "copied " + std::to_string(n) + " bytes from " + std::to_string(from);
      }
      default: {
        // Two to eight draws; a position can come up twice, so fewer bytes may change than the
        // text says.
        const size_t n = 2 + Below(7);
        for (size_t i = 0; i < n; i++)
          b[Below(b.size())] = (uint8_t)_rng();
        return std::to_string(n) + " scattered bytes";
      }
    }
  }

  // Rewrites the checksum and CRC of the tag that covers the corrupted
  // bytes, as far as the corruption window reaches.
  void Reseal(Mutation &m) {
    const Tag *t = _image.TagHolding(m.offset);
    // Without a covering tag, or with one whose range ends more than 4096 bytes after the window,
    // the mutation stays unsealed. A window ending at 32832 allows a range up to 36928.
    if (!t || t->end > m.offset + m.bytes.size() + 4096)
      return;
    std::vector<uint8_t> region(_image.bytes.begin() + t->offset, _image.bytes.begin() + t->end);
    for (size_t i = 0; i < m.bytes.size(); i++)
      if (m.offset + i >= t->offset && m.offset + i < t->end)
        region[m.offset + i - t->offset] = m.bytes[i];
    // Sealing has to follow the overlay above, so that the sums are computed over the corrupted
    // bytes.
    udf_seal::Seal(region.data(), region.size());
    const size_t start = std::min(t->offset, m.offset);
    const size_t end = std::max(t->end, m.offset + m.bytes.size());
    std::vector<uint8_t> merged(_image.bytes.begin() + start, _image.bytes.begin() + end);
    for (size_t i = 0; i < m.bytes.size(); i++)
      merged[m.offset - start + i] = m.bytes[i];
    // The sealed region goes in last. The other way round, a window that touches the tag would put
    // its unsealed bytes back over the new checksum and CRC.
    std::copy(region.begin(), region.end(), merged.begin() + (t->offset - start));
    m.offset = start;
    m.bytes = merged;
    m.what += ", tag resealed";
  }

  // A reference, so the image must outlive the mutator.
  const SweepImage &_image;
  std::mt19937 _rng;
  std::vector<Area> _areas;
};

class MutationSweep : public ::testing::TestWithParam<const char *> {};

TEST_P(MutationSweep, EveryCorruptionIsRefusedOrServedConsistently) {
  const std::string name = GetParam();
  const SweepImage image(ReadBytes(TestImagePath(name)));
  ASSERT_GT(image.bytes.size(), 16 * kSector) << name;
  ASSERT_GE(image.sectors.size(), 3u) << "too few structure kinds found in " << name;
  // The image has to pass uncorrupted first, or its own faults would be blamed on the mutations.
  const WalkResult pristine = WalkImage(TestImagePath(name).c_str());
  ASSERT_TRUE(pristine.opened) << name;
  ASSERT_TRUE(pristine.faults.empty()) << pristine.faults[0];

  const std::string dir = MakeTempDir("sweep");
  const std::string path = dir + "/" + name;
  {
    std::ofstream out(path, std::ios::binary);
    out.write((const char *)image.bytes.data(), (std::streamsize)image.bytes.size());
  }
  // The size in the seed gives images of different sizes different sequences, still the same on
  // every run.
  Mutator mutator(image, 20240601u ^ (uint32_t)image.bytes.size());
  unsigned opened = 0, failures = 0;
  double slowest = 0;
  for (unsigned n = 0; n < kMutationsPerImage && failures < 5; n++) {
    const Mutation m = mutator.Next(n);
    ASSERT_TRUE(Patch(path, m.offset, m.bytes.data(), m.bytes.size()));
    const auto start = std::chrono::steady_clock::now();
    const double processorStart = ProcessorSeconds();
    WalkResult w = WalkImage(path.c_str());
    // The disc view over the same bytes, every tree of it.
    const disc_test::ViewDrive view = disc_test::DriveViewFile(path);
    for (const std::string &f : view.faults)
      w.faults.push_back("view: " + f);
    // Processor time, so that a loaded machine does not count against the
    // image; the wall clock still catches a wait.
    const double seconds = ProcessorSeconds() - processorStart;
    const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    slowest = std::max(slowest, seconds);
    opened += w.opened;
    // Processor time is held to the bound itself, wall time to ten times it.
    const bool slow = seconds >= HostileSecondsBound() || wall >= 10 * HostileSecondsBound();
    if (slow || !w.faults.empty()) {
      failures++;
      const std::string kept = dir + "/failure-" + std::to_string(n) + "-" + name;
      // The copy must be taken before the restoring Patch below, while the corruption is still in
      // the file.
      std::filesystem::copy_file(path, kept, std::filesystem::copy_options::overwrite_existing);
      ADD_FAILURE() << "mutation " << n << " (" << m.what << "), kept in " << kept << ": "
                    << (slow ? "open and walk took " + std::to_string(seconds) + " s (" + std::to_string(wall) + " s of wall time)"
                          : w.faults[0]);
    }
    // Puts the original bytes back over the same range, so each mutation starts from the
    // uncorrupted image and none add up.
    ASSERT_TRUE(Patch(path, m.offset, &image.bytes[m.offset], m.bytes.size()));
  }
  std::string areas;
  for (const auto &a : image.sectors)
    areas +=
        std::string(areas.empty() ? "" : ", ") + kAreaNames[a.first] + " (" + std::to_string(a.second.size()) + ")";
  std::printf("%s: %u corruptions over %s; %u opened, slowest %.3f s\n", name.c_str(), kMutationsPerImage,
              areas.c_str(), opened, slowest);
  // After a failure the folder stays, because it holds the kept images.
  if (failures == 0) {
    std::error_code ignored;
    std::filesystem::remove_all(dir, ignored);
  }
}

// The same corruptions in memory: the exports' directory walk and the
// view's record walk agree on each, record by record and reason by reason.
TEST_P(MutationSweep, BothIsoDirectoryWalksAgreeOnEveryCorruption) {
  const std::string name = GetParam();
  const SweepImage image(ReadBytes(TestImagePath(name)));
  ASSERT_GT(image.bytes.size(), 16 * kSector) << name;
  ASSERT_EQ("", iso_test::WalkDisagreement(image.bytes)) << name;
  Mutator mutator(image, 20240601u ^ (uint32_t)image.bytes.size());
  std::vector<uint8_t> bytes = image.bytes;
  unsigned failures = 0;
  for (unsigned n = 0; n < kMutationsPerImage && failures < 5; n++) {
    const Mutation m = mutator.Next(n);
    std::copy(m.bytes.begin(), m.bytes.end(), bytes.begin() + m.offset);
    const std::string disagreement = iso_test::WalkDisagreement(bytes);
    if (!disagreement.empty()) {
      failures++;
      ADD_FAILURE() << "mutation " << n << " (" << m.what << "): " << disagreement;
    }
    const auto original = image.bytes.begin() + m.offset;
    std::copy(original, original + m.bytes.size(), bytes.begin() + m.offset);
  }
}

// A test's name: its file's, letters and digits kept.
std::string ParamName(const ::testing::TestParamInfo<const char *> &i) {
  std::string s = i.param;
  for (char &c : s)
    if (!isalnum((unsigned char)c))
      c = '_';
  return s;
}

INSTANTIATE_TEST_SUITE_P(Images, MutationSweep,
                         ::testing::Values("sweep-genisoimage.iso", "sweep-xorriso.iso", "sweep-udf-bridge.iso",
                                           "sweep-udf-only.iso"),
                         ParamName);

}  // namespace

// The control files and trailers of every container format, corrupted
// the same fixed way: each must be refused with a one-line reason or give
// a layout inside its files, quickly. Nero and DiscJuggler keep their
// structures after the sectors, so only those bytes are corrupted.
namespace {

class ContainerSweep : public ::testing::TestWithParam<const char *> {};

TEST_P(ContainerSweep, EveryCorruptionIsRefusedOrKeepsItsBounds) {
  const std::string name = GetParam();
  const std::vector<uint8_t> seed = ReadBytes(SourcePath("fuzz/corpus/containers/" + name));
  ASSERT_GT(seed.size(), 16u);
  if (seed[0] == container_test::kCue && !source::CueSheetsRead())
    GTEST_SKIP() << "a build without libcue";
  const container_test::ContainerDrive pristine = container_test::DriveContainer(seed.data(), seed.size());
  ASSERT_EQ(source::ContainerResult::Opened, pristine.result) << pristine.reason;
  // The structures: everything after the two selector bytes, or after the
  // sectors of the image.
  size_t from = 2;
  if (seed[0] == container_test::kNrg || seed[0] == container_test::kCdi)
    for (const source::Track &t : pristine.layout.tracks)
      from = std::max<size_t>(from, 2 + t.offset + (size_t)t.length * t.stride);
  std::mt19937 rng(20240601u ^ (uint32_t)seed.size());
  auto below = [&](size_t n) { return n ? rng() % n : 0; };
  unsigned opened = 0, refused = 0, failures = 0;
  double slowest = 0;
  for (unsigned n = 0; n < kMutationsPerImage && failures < 5; n++) {
    std::vector<uint8_t> b = seed;
    const size_t at = from + below(b.size() - from);
    std::string what;
    switch (below(5)) {
      case 0:
        b[at] = (uint8_t)rng();
        what = "random byte";
        break;
      case 1:
        b[at] ^= (uint8_t)(1u << below(8));
        what = "bit flip";
        break;
      case 2: {
        const uint32_t v = kInteresting[below(sizeof kInteresting / sizeof kInteresting[0])];
        // Both byte orders: Nero is big-endian, the rest little-endian.
        const bool big = below(2);
        for (size_t i = 0; i < 4 && at + i < b.size(); i++)
          b[at + i] = (uint8_t)(big ? v >> (24 - 8 * i) : v >> (8 * i));
        what = std::string(big ? "big" : "little") + "-endian value " + std::to_string(v);
        break;
      }
      case 3: {
        // Text: a digit, a quote, a colon or a line end in place of a byte.
        const char swaps[] = "0123456789:\"\n[]=#{}- ";
        b[at] = (uint8_t)swaps[below(sizeof swaps - 1)];
        what = "text byte";
        break;
      }
      default: {
        const size_t count = std::min<size_t>(1 + below(64), b.size() - at);
        b.erase(b.begin() + (long)at, b.begin() + (long)(at + count));
        what = "cut " + std::to_string(count) + " bytes";
        break;
      }
    }
    const double start = ProcessorSeconds();
    const container_test::ContainerDrive d = container_test::DriveContainer(b.data(), b.size());
    const double seconds = ProcessorSeconds() - start;
    slowest = std::max(slowest, seconds);
    opened += d.result == source::ContainerResult::Opened;
    refused += d.result == source::ContainerResult::Refused;
    if (!d.faults.empty() || seconds >= HostileSecondsBound()) {
      failures++;
      ADD_FAILURE() << name << ", mutation " << n << " (" << what << " at " << at
                    << "): " << (d.faults.empty() ? "took " + std::to_string(seconds) + " s" : d.faults[0]);
    }
  }
  std::printf("%s: %u corruptions; %u opened, %u refused, slowest %.4f s\n", name.c_str(), kMutationsPerImage, opened,
              refused, slowest);
}

INSTANTIATE_TEST_SUITE_P(Containers, ContainerSweep,
                         ::testing::Values("container-cue.seed", "container-ccd.seed", "container-mds.seed",
                                           "container-nrg.seed", "container-cdi.seed", "container-toc.seed"),
                         ParamName);

// Compressed twins of a small image: each corruption of the compressed
// bytes (the header, the index or trailer at the end, the data) and each
// cut is refused with a reason, or opens a view whose walk holds together,
// quickly.
struct Packed {
  const char *name;
  int cso;  // -1: made by the compressor; else the cso_test::Kind to build
};

#ifdef _WIN32
const unsigned kPackedMutations = 500;
#else
const unsigned kPackedMutations = 3000;
#endif

class CompressedSweep : public ::testing::TestWithParam<Packed> {};

TEST_P(CompressedSweep, EveryCorruptionIsRefusedOrServedConsistently) {
  const Packed p = GetParam();
  std::vector<uint8_t> bytes;
  if (p.cso < 0)
    bytes = ReadBytes(TestImagePath(p.name));
  else
    bytes = cso_test::BuildCso(ReadBytes(TestImagePath("compressed-sweep.iso")), {(cso_test::Kind)p.cso, 2048, 1});
  ASSERT_GT(bytes.size(), 256u) << p.name;
  const std::string dir = MakeTempDir("sweep-packed");
  const std::string path = dir + "/" + p.name;
  std::mt19937 rng(20240602u ^ (uint32_t)bytes.size());
  auto below = [&](size_t n) { return n ? rng() % n : 0; };
  unsigned opened = 0, failures = 0;
  for (unsigned n = 0; n < kPackedMutations && failures < 5; n++) {
    std::vector<uint8_t> b = bytes;
    const size_t region = below(3);
    const size_t at = region == 0 ? below(64) : region == 1 ? b.size() - 1 - below(64) : below(b.size());
    std::string what = "at " + std::to_string(at) + ": ";
    switch (below(5)) {
      case 0:
        b[at] = (uint8_t)rng();
        what += "random byte";
        break;
      case 1:
        b[at] ^= (uint8_t)(1u << below(8));
        what += "bit flip";
        break;
      case 2: {
        const uint32_t v = kInteresting[below(sizeof kInteresting / sizeof kInteresting[0])];
        for (size_t i = 0; i < 4 && at + i < b.size(); i++)
          b[at + i] = (uint8_t)(v >> (8 * i));
        what += "value " + std::to_string(v);
        break;
      }
      case 3:
        b.resize(at);
        what += "cut";
        break;
      default:
        for (unsigned i = 0; i < 4; i++)
          b[below(b.size())] = (uint8_t)rng();
        what += "4 scattered bytes";
        break;
    }
    {
      std::ofstream out(path, std::ios::binary | std::ios::trunc);
      out.write((const char *)b.data(), (std::streamsize)b.size());
    }
    const double processorStart = ProcessorSeconds();
    const disc_test::ViewDrive view = disc_test::DriveViewFile(path);
    const double seconds = ProcessorSeconds() - processorStart;
    opened += view.opened;
    if (seconds >= HostileSecondsBound() || !view.faults.empty()) {
      failures++;
      const std::string kept = dir + "/failure-" + std::to_string(n) + "-" + p.name;
      std::filesystem::copy_file(path, kept, std::filesystem::copy_options::overwrite_existing);
      ADD_FAILURE() << "mutation " << n << " (" << what << "), kept in " << kept << ": "
                    << (view.faults.empty() ? "open and walk took " + std::to_string(seconds) + " s" : view.faults[0]);
    }
  }
  std::printf("%s: %u corruptions, %u opened\n", p.name, kPackedMutations, opened);
  if (failures == 0) {
    std::error_code ignored;
    std::filesystem::remove_all(dir, ignored);
  }
}

const Packed kPacked[] = {
    {"compressed-sweep.iso.gz", -1},
#ifdef DVD_HAVE_LZMA
    {"compressed-sweep.iso.xz", -1},
#endif
#ifdef DVD_HAVE_ZSTD
    {"compressed-sweep.iso.zst", -1},
#endif
#ifdef DVD_HAVE_BZ2
    {"compressed-sweep.iso.bz2", -1},
#endif
    {"compressed-sweep-v1.cso", (int)cso_test::Kind::CsoV1},
#ifdef DVD_HAVE_LZ4
    {"compressed-sweep-v2.cso", (int)cso_test::Kind::CsoV2},
    {"compressed-sweep.zso", (int)cso_test::Kind::Zso},
#endif
};

INSTANTIATE_TEST_SUITE_P(Compressed, CompressedSweep, ::testing::ValuesIn(kPacked),
                         [](const ::testing::TestParamInfo<Packed> &i) {
                           std::string s = i.param.name;
                           for (char &c : s)
                             if (!isalnum((unsigned char)c))
                               c = '_';
                           return s;
                         });

}  // namespace

// The same image in raw sectors, corrupted where the sector layer looks:
// sync, header, subheader and EDC of the sectors the trees are read from,
// and the first sector a bare image is told by. Every corruption must open
// and walk through the view, quickly, without a fault.
TEST(MutationSweep, RawSectorCorruptionsAreServedConsistently) {
  const std::vector<uint8_t> plain = ReadBytes(TestImagePath("sweep-genisoimage.iso"));
  ASSERT_GT(plain.size(), 40 * kSector);
  for (raw_test::Layout layout : {raw_test::Layout::Mode2Form1_2352, raw_test::Layout::Mode1_2448}) {
    std::vector<uint8_t> raw = raw_test::Wrap(plain, layout);
    const uint32_t stride = raw_test::StoredSize(layout);
    std::mt19937 rng(20270105u + stride);
    const unsigned kMutations = kMutationsPerImage / 3;
    unsigned failures = 0;
    double slowest = 0;
    for (unsigned n = 0; n < kMutations && failures < 5; n++) {
      // Mostly the first 40 sectors (descriptors, path tables, the root);
      // within a sector mostly its first 24 bytes and its EDC.
      const size_t sector = rng() % 4 ? rng() % 40 : rng() % (raw.size() / stride);
      const size_t within = rng() % 3 == 0 ? 0x810 + rng() % 16 : rng() % 3 == 0 ? rng() % stride : rng() % 24;
      const size_t at = sector * stride + within;
      const size_t count = 1 + rng() % 8;
      std::vector<uint8_t> kept(raw.begin() + at, raw.begin() + std::min(raw.size(), at + count));
      for (size_t i = 0; i < kept.size(); i++)
        raw[at + i] = (uint8_t)rng();
      const double start = ProcessorSeconds();
      const disc_test::ViewDrive view = disc_test::DriveViewBytes(raw.data(), raw.size());
      const double seconds = ProcessorSeconds() - start;
      slowest = std::max(slowest, seconds);
      if (!view.faults.empty() || seconds >= HostileSecondsBound()) {
        failures++;
        ADD_FAILURE() << "stride " << stride << ", mutation " << n << " at " << at << ": "
                      << (view.faults.empty() ? "took " + std::to_string(seconds) + " s" : view.faults[0]);
      }
      std::copy(kept.begin(), kept.end(), raw.begin() + at);
    }
    std::printf("raw %u: %u corruptions, slowest %.3f s\n", stride, kMutations, slowest);
  }
}
