/*
 * Opens images held in memory and flattens their trees and files into strings that tests can
 * compare.
 */
#include "DiscViewTest.h"

#include <functional>

namespace disc_test {

using namespace disc;

MemoryDisc OpenBytes(std::vector<uint8_t> bytes) {
  MemoryDisc m;
  m.bytes = std::move(bytes);
  // The disc gets a pointer into m.bytes. Moving m keeps that buffer in place, but the bytes must
  // not be resized while the disc lives.
  m.disc = Disc::OpenMemory(m.bytes.data(), m.bytes.size(), &m.result);
  return m;
}

std::string ReadAll(const Tree &tree, const Entry &file, size_t step) {
  std::string out;
  std::vector<char> buffer(step);
  for (;;) {
    // The offset is what has been gathered so far, so short reads are continued; an error drops
    // the part already read.
    const int64_t n = tree.Read(file, out.size(), buffer.data(), buffer.size());
    if (n < 0)
      return "<error>";
    if (n == 0)
      return out;
    out.append(buffer.data(), (size_t)n);
  }
}

std::vector<std::string> Listing(const Tree &tree) {
  std::vector<std::string> lines;
  std::function<void(const Entry &)> walk = [&](const Entry &dir) {
    for (const Entry *e : tree.Children(dir)) {
      const char *kind = e->kind == EntryKind::Directory ? "d" : e->kind == EntryKind::Symlink ? "l" : "f";
      lines.push_back(std::string(kind) + " " + tree.PathOf(*e) + " " + std::to_string(e->size));
      if (e->kind == EntryKind::Directory)
        walk(*e);
    }
  };
  walk(tree.Root());
  return lines;
}

const TreeInfo *InfoOf(const Disc &d, TreeKind kind) {
  for (const TreeInfo &t : d.Trees())
    if (t.kind == kind)
      return &t;
  return nullptr;
}

}  // namespace disc_test
