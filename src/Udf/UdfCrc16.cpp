#include "UdfCrc16.h"

namespace NArchive {
namespace NUdf {

namespace {

const UInt32 kCrc16Poly = 0x1021;

struct CCrcTable {
  UInt16 Entries[256];
};

constexpr CCrcTable MakeCrcTable() {
  CCrcTable t = {};
  for (UInt32 i = 0; i < 256; i++) {
    UInt32 c = i << 8;
    for (int bit = 0; bit < 8; bit++)
      c = (c & 0x8000) ? (c << 1) ^ kCrc16Poly : c << 1;
    t.Entries[i] = (UInt16)c;
  }
  return t;
}

// A compile-time constant: ready before any code of the library runs, with
// no initialiser whose order could matter.
constexpr CCrcTable kTable = MakeCrcTable();
static_assert(kTable.Entries[1] == 0x1021 && kTable.Entries[128] == 0x9188 && kTable.Entries[255] == 0x1EF0,
              "CRC-16 table");

}  // namespace

UInt16 Crc16(const Byte *data, size_t size) {
  UInt32 crc = 0;
  for (size_t i = 0; i < size; i++)
    crc = ((crc << 8) ^ kTable.Entries[((crc >> 8) ^ data[i]) & 0xFF]) & 0xFFFF;
  return (UInt16)crc;
}

}  // namespace NUdf
}  // namespace NArchive
