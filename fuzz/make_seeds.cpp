// Writes the crafted seed images of the corpus: small trees that use the
// structures the mastering tools leave out (inline UDF data, long
// allocation descriptors, several extents, hidden and deleted entries, a
// floppy-emulation boot entry, metadata, sparable and virtual partitions),
// and CSO/ZSO files, which no packaged tool writes.
// Built and run by make_corpus.sh.
#include <cstdio>
#include <string>

#include "support/CsoBuilder.h"
#include "support/IsoImageBuilder.h"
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
  return WriteImage(out + "/crafted-udf-metadata.img", MetadataImage(root)) &&
         WriteImage(out + "/crafted-udf-sparable.img", SparableImage(root)) &&
         WriteImage(out + "/crafted-udf-vat.img", VatImage(root));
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
                 WriteIsoTree(out + "/crafted-iso.iso") && WriteCsoSeeds(out)
             ? 0
             : 1;
}
