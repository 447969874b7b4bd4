// Writes the crafted seed images of the corpus: small trees that use the
// structures the mastering tools leave out (inline UDF data, several
// extents, hard links, hidden and deleted entries, a floppy-emulation
// boot entry). Built and run by make_corpus.sh.
#include <cstdio>
#include <string>

#include "support/IsoImageBuilder.h"
#include "support/UdfCraft.h"

namespace {

bool WriteUdfTree(const std::string &path) {
  using namespace udf_craft;
  UdfVolume v(40);
  Entry hidden{"hidden.txt", 6, kCharHidden};
  Entry deleted{"gone", 7, 0x04};
  v.PutDirectory(1, 1,
                 {{"inline.txt", 2}, {"two-extents.bin", 3}, {"empty", 4}, {"sub", 5, kCharDir}, {"link.txt", 2},
                  deleted});
  v.Put(2, InlineFileEntry(2, kTypeFile, std::vector<uint8_t>{'i', 'n', 'l', 'i', 'n', 'e', '\n'}));
  v.Put(3, FileEntry(3, kTypeFile, 2048 + 100, {{2048, 20}, {100, 22}}));
  v.Put(20, std::vector<uint8_t>(2048, 'a'));
  v.Put(22, std::vector<uint8_t>(100, 'b'));
  v.PutFile(4, 0, {});
  v.PutDirectory(5, 1, {hidden}, 10);
  v.PutFile(6, 24, std::vector<uint8_t>(300, 'h'));
  v.PutFile(7, 25, std::vector<uint8_t>(10, 'g'));
  v.Finish("SEED");
  return v.image.WriteFile(path);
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

}  // namespace

int main(int argc, char **argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: make_seeds <out-dir>\n");
    return 2;
  }
  const std::string out = argv[1];
  return WriteUdfTree(out + "/crafted-udf.img") && WriteIsoTree(out + "/crafted-iso.iso") ? 0 : 1;
}
