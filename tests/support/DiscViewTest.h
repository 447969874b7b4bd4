// Opening crafted images through the disc view, and reading whole files.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "disc/DiscView.h"

namespace disc_test {

// Owns the bytes the view reads from.
struct MemoryDisc {
  std::vector<uint8_t> bytes;
  std::unique_ptr<disc::Disc> disc;
  disc::OpenResult result;
};
MemoryDisc OpenBytes(std::vector<uint8_t> bytes);

// The whole file through Read, in reads of `step` bytes; "<error>" when a
// read fails.
std::string ReadAll(const disc::Tree &tree, const disc::Entry &file, size_t step = 65536);
// "kind name size" per entry, depth first: a listing to compare.
std::vector<std::string> Listing(const disc::Tree &tree);
const disc::TreeInfo *InfoOf(const disc::Disc &d, disc::TreeKind kind);

}  // namespace disc_test
