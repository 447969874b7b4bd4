// Big-endian UCS-2 / UTF-16 names to UTF-8, as Joliet and UDF record them:
// runs of ASCII taken a few units at a time must end exactly where a unit
// that is not plain ASCII, a zero unit or the name's end stands.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "disc/DiscText.h"

namespace {

std::string Utf8(uint32_t c) {
  std::string s;
  if (c < 0x80) {
    s += (char)c;
  } else if (c < 0x800) {
    s += (char)(0xC0 | (c >> 6));
    s += (char)(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    s += (char)(0xE0 | (c >> 12));
    s += (char)(0x80 | ((c >> 6) & 0x3F));
    s += (char)(0x80 | (c & 0x3F));
  } else {
    s += (char)(0xF0 | (c >> 18));
    s += (char)(0x80 | ((c >> 12) & 0x3F));
    s += (char)(0x80 | ((c >> 6) & 0x3F));
    s += (char)(0x80 | (c & 0x3F));
  }
  return s;
}

std::vector<Byte> Be(const std::vector<uint16_t> &units) {
  std::vector<Byte> bytes;
  for (uint16_t u : units) {
    bytes.push_back((Byte)(u >> 8));
    bytes.push_back((Byte)u);
  }
  return bytes;
}

std::string Convert(const std::vector<Byte> &bytes) {
  std::string out = "left over";
  disc::AssignUtf16Be(out, bytes.data(), bytes.size());
  return out;
}

TEST(DiscText, Utf16NamesConvertWhereverTheOddUnitStands) {
  // Each odd unit at each place in names of 1 to 11 units, the rest ASCII.
  const struct {
    std::vector<uint16_t> units;  // what stands in place of one letter
    std::string utf8;             // what it gives; the name stops at a zero
    bool stops;
  } odd[] = {
      {{0x00E9}, Utf8(0xE9), false},           {{0x0080}, Utf8(0x80), false},
      {{0x007F}, "\x7F", false},               {{0x4100}, Utf8(0x4100), false},
      {{0x2603}, Utf8(0x2603), false},         {{0xD834, 0xDD1E}, Utf8(0x1D11E), false},
      {{0xD834}, Utf8(0xFFFD), false},         {{0xDD1E}, Utf8(0xFFFD), false},
      {{0x0100 | 'A'}, Utf8(0x141), false},    {{0x0000}, "", true},
  };
  for (const auto &o : odd)
    for (size_t length = 1; length <= 11; length++)
      for (size_t at = 0; at < length; at++) {
        std::vector<uint16_t> units;
        std::string want;
        bool stopped = false;
        for (size_t i = 0; i < length; i++) {
          if (i == at) {
            units.insert(units.end(), o.units.begin(), o.units.end());
            if (!stopped)
              want += o.utf8;
            stopped = stopped || o.stops;
          } else {
            units.push_back((uint16_t)('a' + i));
            if (!stopped)
              want += (char)('a' + i);
          }
        }
        EXPECT_EQ(want, Convert(Be(units))) << "unit " << std::hex << o.units[0] << " at " << std::dec << at
                                            << " of " << length;
      }
}

TEST(DiscText, AnOddLastByteIsDroppedAndAnEmptyNameIsEmpty) {
  std::vector<Byte> bytes = Be({'a', 'b', 'c', 'd', 'e'});
  bytes.push_back('f');
  EXPECT_EQ("abcde", Convert(bytes));
  EXPECT_EQ("", Convert({}));
  EXPECT_EQ("", Convert({'x'}));
}

}  // namespace
