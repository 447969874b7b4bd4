// Writes the crafted seed images of the corpus: small trees that use the
// structures the mastering tools leave out (inline UDF data, long
// allocation descriptors, several extents, hidden and deleted entries, a
// floppy-emulation boot entry, metadata, sparable and virtual partitions),
// data shared the ways a hostile image shares it (directories reached on
// many paths, records that name one extent with different lengths),
// CSO/ZSO files, which no packaged tool writes, and one control file of
// each container format in the fuzz input form of
// support/ContainerDrive.h. Built and run by make_corpus.sh.
#include <cstdio>
#include <string>
#include <vector>

#include "support/ContainerBuilders.h"
#include "support/CsoBuilder.h"
#include "support/IsoImageBuilder.h"
#include "support/SystemUseBuilder.h"
#include "support/UdfImageBuilder.h"
#include "support/UdfMappedImages.h"

namespace {

bool WriteUdfTree(const std::string &path) {
  using namespace udf_image;
  Node hidden = File(u"hidden.txt", std::string(300, 'h'));
  hidden.characteristics = kCharHidden;
  Node gone = File(u"gone", "gone");
  gone.characteristics = kCharDeleted;
  Node parts = File(u"two-extents.bin", std::string(2048, 'a') + std::string(100, 'b'));
  parts.partSizes = {2048, 100};
  Node root = Dir(u"", {File(u"inline.txt", "inline\n", Alloc::Inline), parts, File(u"empty", ""),
                        File(u"long-ads.txt", "long", Alloc::Long), Dir(u"sub", {hidden}, Alloc::Inline), gone});
  Volume v;
  v.logicalVolumes[0].name = u"SEED";
  v.fileSet.rootBlock = AddTree(v, root);
  return WriteImage(path, v.Build());
}

// The tree of every mapped partition kind, for the reading at every
// revision.
bool WriteMappedTrees(const std::string &out) {
  using namespace udf_image;
  Node big = File(u"big.bin", std::string(5000, 'm'));
  big.partSizes = {2048, 2048, 904};
  const Node root = Dir(u"", {File(u"a.txt", "hello"), Dir(u"d", {big})});
  // The sparable image is 200 KiB: mkudffs makes none below 2 MiB.
  return WriteImage(out + "/crafted-udf-metadata.img", MetadataImage(root)) &&
         WriteImage(out + "/crafted-udf-sparable.img", SparableImage(root)) &&
         WriteImage(out + "/crafted-udf-vat.img", VatImage(root));
}

// Each directory holds two entries for the next, the last a file, a second
// name for it and a symbolic link: 2^levels paths from a block a level.
bool WriteUdfShared(const std::string &path) {
  using namespace udf_image;
  const unsigned levels = 6;
  Volume v;
  v.logicalVolumes[0].udfRevision = 0x0201;
  std::vector<uint32_t> dirs;
  for (unsigned i = 0; i <= levels; i++)
    dirs.push_back(v.AllocBlocks(1));
  const uint32_t file = v.AddFile({'s', 'h', 'a', 'r', 'e', 'd'});
  // ECMA-167 4/14.16.1: one path component, "f".
  FileEntry link;
  link.fileType = 12;
  link.alloc = Alloc::Inline;
  link.inlineData = {5, 2, 0, 0, 8, 'f'};
  link.size = link.inlineData.size();
  const uint32_t linkBlock = v.AllocBlocks(1);
  v.PutBlocks(linkBlock, MakeFileEntry(link, v.BlockSize(), linkBlock));
  for (unsigned i = 0; i <= levels; i++) {
    std::vector<Fid> entries = {v.ParentEntry(dirs[i == 0 ? 0 : i - 1])};
    if (i == levels)
      entries.insert(entries.end(), {v.Entry(u"f", file), v.Entry(u"g", file), v.Entry(u"l", linkBlock)});
    else
      entries.insert(entries.end(), {v.Entry(u"a", dirs[i + 1], kCharDir), v.Entry(u"b", dirs[i + 1], kCharDir)});
    v.PutDirectory(dirs[i], entries, Alloc::Inline);
  }
  v.fileSet.rootBlock = dirs[0];
  return WriteImage(path, v.Build());
}

// One root read as the plain, the Joliet and the Rock Ridge tree, holding
// two files that name one extent, 5,000 and 9,000 bytes long, each with a
// link count of 2.
bool WriteIsoShared(const std::string &path) {
  using namespace iso_test;
  const uint32_t root = 20, data = 21;
  Image image;
  Record self = DirRecord(std::string(1, '\0'), root, kBlock);
  self.systemUse = Join({Sp(), Er("RRIP_1991A")});
  Record a = FileRecord("A.TXT;1", data, 5000), b = FileRecord("B.TXT;1", data, 9000);
  a.systemUse = Join({Nm(0, "a.txt"), Px(0100644, 2, 0, 0)});
  b.systemUse = Join({Nm(0, "b.txt"), Px(0100644, 2, 0, 0)});
  image.PutDirectory(root, {self, DirRecord(std::string(1, '\1'), root, kBlock), a, b});
  image.Put((uint64_t)data * kBlock, std::vector<uint8_t>(9000, 'd'));
  image.PutTwoVolumesOneRoot(root, kBlock, data + 5, "SHARED");
  return WriteFile(path, image.Finish());
}

bool WriteIsoTree(const std::string &path) {
  using namespace iso_test;
  Node root = Node::Dir("", {Node::File("A.TXT;1", "alpha\n"), Node::Dir("SUB", {Node::File("B.BIN;1", "beta")})});
  Options o;
  o.joliet = true;
  o.boot = true;
  o.bootEntry.mediaType = 2;
  o.bootData = std::string(4096, 'B');
  return WriteFile(path, BuildImage(root, o).bytes);
}

bool WriteContainerSeeds(const std::string &out) {
  using namespace container_test;
  auto text = [](const std::string &s) { return std::vector<uint8_t>(s.begin(), s.end()); };
  auto seed = [&](const char *name, ContainerFormat f, const std::vector<uint8_t> &control) {
    // 32 * 64 KiB per named file: room for the few hundred sectors below.
    return WriteFile(out + "/container-" + name + ".seed", ContainerInput(f, 32, control));
  };
  CueTrack t1{"a.bin", "BINARY", "MODE1/2352", {"SESSION 01"}, {{0, 0}, {1, 150}}};
  CueTrack t2{"", "BINARY", "AUDIO", {}, {{1, 200}}, 150, 75};
  CueTrack t3{"b.bin", "MOTOROLA", "AUDIO", {"LEAD-OUT 01:30:00", "SESSION 02"}, {{1, 0}}};
  CueTrack t4{"c.wav", "WAVE", "AUDIO", {}, {{1, 0}}};
  const CcdDisc ccd{{{1, 1, 4, 0, 1, -1, 0}, {1, 2, 0, 200, 0, 100, 200}, {2, 3, 4, 11700, 2, 0, 150}}, {300, 11800}};
  MdsDisc mds;
  mds.tracks = {{1, 1, 0xAA, 2352, false, 4, 0, 0, 150, 100}, {1, 2, 0xA9, 2352, false, 0, 250, 100 * 2352, 150, 50}};
  std::vector<uint8_t> nrg = Zeros(40, 2048);
  Append(&nrg, NrgTrailer({{false, {{0x00, 2048, 0, 10 * 2048, 30 * 2048, -150, -140, 4}}},
                           {true, {{0x03, 2336, 0, 30 * 2048, 30 * 2048 + 4 * 2336, 0, 11400}}}},
                          true, nrg.size()));
  std::vector<uint8_t> cdi = Zeros(30, 2048);
  Append(&cdi, CdiTrailer({{{1, 0, 10, 20, 0, 4, "a.iso"}}}, cdi.size()));
  const std::string toc = TocText({{"MODE1_RAW", {"DATAFILE \"d.bin\" #0 00:01:00"}},
                                   {"AUDIO", {"PREGAP 00:00:10", "FILE \"d.bin\" #176400 0 00:00:20", "START 00:00:05"}}});
  return seed("cue", kCue, text(CueText({t1, t2, t3, t4}))) && seed("ccd", kCcd, text(CcdText(ccd))) &&
         seed("mds", kMds, MdsBytes(mds)) && seed("nrg", kNrg, nrg) && seed("cdi", kCdi, cdi) &&
         seed("toc", kToc, text(toc));
}

// The ISO tree as CSO v1, CSO v2 and ZSO, with and without an index shift.
bool WriteCsoSeeds(const std::string &out) {
  using namespace iso_test;
  Node root = Node::Dir("", {Node::File("A.TXT;1", std::string(5000, 'a')), Node::File("B.TXT;1", "beta")});
  const std::vector<uint8_t> plain = BuildImage(root, Options()).bytes;
  using cso_test::Kind;
  return WriteFile(out + "/crafted-v1.cso", cso_test::BuildCso(plain, {Kind::CsoV1, 2048, 0})) &&
         WriteFile(out + "/crafted-v2-shift.cso", cso_test::BuildCso(plain, {Kind::CsoV2, 2048, 2})) &&
         WriteFile(out + "/crafted.zso", cso_test::BuildCso(plain, {Kind::Zso, 4096, 0}));
}

}  // namespace

int main(int argc, char **argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: make_seeds <out-dir>\n");
    return 2;
  }
  const std::string out = argv[1];
  return WriteUdfTree(out + "/crafted-udf.img") && WriteMappedTrees(out) &&
                 WriteUdfShared(out + "/crafted-udf-shared.img") && WriteIsoTree(out + "/crafted-iso.iso") &&
                 WriteIsoShared(out + "/crafted-iso-shared.iso") && WriteCsoSeeds(out) && WriteContainerSeeds(out)
             ? 0
             : 1;
}
