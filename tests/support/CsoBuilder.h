// CSO v1, CSO v2 and ZSO files written from a plain image as
// containers.md 8.1 lays them out, since no packaged tool writes them.
#pragma once

#include <cstdint>
#include <vector>

namespace cso_test {

enum class Kind { CsoV1, CsoV2, Zso };

struct Options {
  Kind kind = Kind::CsoV1;
  uint32_t block = 2048;
  unsigned shift = 0;  // positions in the index count 1 << shift bytes
};

// The blocks that do not shrink are stored as they are; CSO v2 takes
// deflate and LZ4 in turn for the others.
std::vector<uint8_t> BuildCso(const std::vector<uint8_t> &plain, const Options &options);

}  // namespace cso_test
