#include "UdfCrc16.h"

#include <cstring>

#include "../platform/Builtins.h"

namespace NArchive {
namespace NUdf {

namespace {

const UInt32 kCrc16Poly = 0x1021;
const unsigned kNumSlices = 8;
const size_t kFoldBlock = 16;
// Below this, setting up the fold costs more than the tables take.
const size_t kMinFoldSize = 2 * kFoldBlock;

// Entries[k][b]: the CRC of byte b followed by k zero bytes. Eight bytes
// then go in one step, each through the table of its distance from the end.
struct CCrcTables {
  UInt16 Entries[kNumSlices][256];
};

constexpr CCrcTables MakeCrcTables() {
  CCrcTables t = {};
  for (UInt32 i = 0; i < 256; i++) {
    UInt32 c = i << 8;
    for (int bit = 0; bit < 8; bit++)
      c = (c & 0x8000) ? (c << 1) ^ kCrc16Poly : c << 1;
    t.Entries[0][i] = (UInt16)c;
  }
  for (unsigned k = 1; k < kNumSlices; k++)
    for (UInt32 i = 0; i < 256; i++) {
      const UInt32 c = t.Entries[k - 1][i];
      t.Entries[k][i] = (UInt16)((c << 8) ^ t.Entries[0][c >> 8]);
    }
  return t;
}

// A compile-time constant: ready before any code of the library runs, with
// no initialiser whose order could matter.
constexpr CCrcTables kTables = MakeCrcTables();
static_assert(kTables.Entries[0][1] == 0x1021 && kTables.Entries[0][128] == 0x9188 &&
                  kTables.Entries[0][255] == 0x1EF0,
              "CRC-16 table");

// x^power modulo the generator x^16 + 0x1021.
constexpr UInt64 PowerMod(unsigned power) {
  UInt32 r = 1;
  for (unsigned i = 0; i < power; i++)
    r = (r & 0x8000) ? ((r << 1) ^ kCrc16Poly) & 0xFFFF : r << 1;
  return r;
}
constexpr UInt64 kFoldHigh = PowerMod(192);
constexpr UInt64 kFoldLow = PowerMod(128);

// The register carried on over more bytes.
UInt32 TableUpdate(UInt32 crc, const Byte *data, size_t size) {
  const auto &t = kTables.Entries;
  for (; size >= kNumSlices; size -= kNumSlices, data += kNumSlices)
    crc = t[7][(crc >> 8) ^ data[0]] ^ t[6][(crc & 0xFF) ^ data[1]] ^ t[5][data[2]] ^ t[4][data[3]] ^
          t[3][data[4]] ^ t[2][data[5]] ^ t[1][data[6]] ^ t[0][data[7]];
  for (; size != 0; size--, data++)
    crc = ((crc << 8) ^ t[0][((crc >> 8) ^ *data) & 0xFF]) & 0xFFFF;
  return crc;
}

}  // namespace

// The bytes fold into 16 bytes of the same CRC, which the tables finish.
// Zeros ahead of the bytes leave a CRC from 0 as it is, so the blocks are
// counted from the end and the first is padded in front.
UInt16 Crc16(const Byte *data, size_t size) {
  static const bool fold = NPlatform::HasCarrylessFold();
  if (size < kMinFoldSize || !fold)
    return (UInt16)TableUpdate(0, data, size);
  const size_t head = (size - 1) % kFoldBlock + 1;
  Byte first[kFoldBlock] = {};
  std::memcpy(first + kFoldBlock - head, data, head);
  Byte folded[kFoldBlock];
  NPlatform::CarrylessFold(first, data + head, (size - head) / kFoldBlock, kFoldHigh, kFoldLow, folded);
  return (UInt16)TableUpdate(0, folded, kFoldBlock);
}

}  // namespace NUdf
}  // namespace NArchive
