#include "UdfCrc16.h"

namespace NArchive {
namespace NUdf {

namespace {

const UInt32 kCrc16Poly = 0x1021;
const unsigned kNumSlices = 8;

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

}  // namespace

UInt16 Crc16(const Byte *data, size_t size) {
  const auto &t = kTables.Entries;
  UInt32 crc = 0;
  for (; size >= kNumSlices; size -= kNumSlices, data += kNumSlices)
    crc = t[7][(crc >> 8) ^ data[0]] ^ t[6][(crc & 0xFF) ^ data[1]] ^ t[5][data[2]] ^ t[4][data[3]] ^
          t[3][data[4]] ^ t[2][data[5]] ^ t[1][data[6]] ^ t[0][data[7]];
  for (; size != 0; size--, data++)
    crc = ((crc << 8) ^ t[0][((crc >> 8) ^ *data) & 0xFF]) & 0xFFFF;
  return (UInt16)crc;
}

}  // namespace NUdf
}  // namespace NArchive
