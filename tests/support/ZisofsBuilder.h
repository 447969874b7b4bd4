// zisofs files made in memory, block by block with zlib, as mkzftree lays
// them out: a 16-byte header, the pointer table, the deflated blocks.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace iso_test {

struct ZisofsBuilt {
  std::vector<uint8_t> bytes;
  size_t tableOffset = 16;  // where the pointer table starts
  // Overwrites block pointer n (0 is the first block's start).
  void SetPointer(size_t n, uint32_t value);
  uint32_t Pointer(size_t n) const;
};

// Blocks listed in zeroBlocks are written with no bytes (two equal
// pointers), as writers do for blocks of zeros.
ZisofsBuilt MakeZisofs(const std::string &data, unsigned blockLog2 = 15, const std::vector<size_t> &zeroBlocks = {});

}  // namespace iso_test
