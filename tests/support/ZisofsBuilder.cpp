/*
 * Builds zisofs files in memory for tests and lets them read or overwrite single block pointers.
 * MakeZisofs writes the 16-byte header, reserves the pointer table, then appends each deflated
 * block after storing its start; one further pointer marks the end. SetPointer and Pointer use
 * little-endian 32-bit values and bounds-checked access.
 */
#include "ZisofsBuilder.h"

#include <zlib.h>

#include <algorithm>

namespace iso_test {

void ZisofsBuilt::SetPointer(size_t n, uint32_t v) {
  for (int i = 0; i < 4; i++)
    bytes.at(tableOffset + n * 4 + i) = (uint8_t)(v >> (8 * i));
}

uint32_t ZisofsBuilt::Pointer(size_t n) const {
  uint32_t v = 0;
  for (int i = 3; i >= 0; i--)
    v = v << 8 | bytes.at(tableOffset + n * 4 + i);
  return v;
}

ZisofsBuilt MakeZisofs(const std::string &data, unsigned blockLog2, const std::vector<size_t> &zeroBlocks) {
  ZisofsBuilt z;
  const size_t block = (size_t)1 << blockLog2;
  // Rounds up: 70000 bytes at blockLog2 15 make 3 blocks and 4 pointers, so data starts at byte
  // 32.
  const size_t blocks = (data.size() + block - 1) / block;
  z.bytes = {0x37, 0xE4, 0x53, 0x96, 0xC9, 0xDB, 0xD6, 0x07};
  for (int i = 0; i < 4; i++)
    z.bytes.push_back((uint8_t)(data.size() >> (8 * i)));
  z.bytes.push_back(4);
  z.bytes.push_back((uint8_t)blockLog2);
  z.bytes.push_back(0);
  z.bytes.push_back(0);
  z.bytes.resize(z.tableOffset + (blocks + 1) * 4);
  for (size_t b = 0; b <= blocks; b++) {
    z.SetPointer(b, (uint32_t)z.bytes.size());
    if (b == blocks)
      break;
    if (std::find(zeroBlocks.begin(), zeroBlocks.end(), b) != zeroBlocks.end())
      continue;
    const size_t n = std::min(block, data.size() - b * block);
    uLongf packed = compressBound((uLong)n);
    std::vector<uint8_t> out(packed);
    compress2(out.data(), &packed, reinterpret_cast<const Bytef *>(data.data() + b * block), (uLong)n, 9);
    z.bytes.insert(z.bytes.end(), out.begin(), out.begin() + packed);
  }
  return z;
}

}  // namespace iso_test
