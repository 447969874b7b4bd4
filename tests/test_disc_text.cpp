// Names to UTF-8 as the view serves them: long ASCII runs go in steps of
// several units, so every place a step can break is tried against a
// unit-at-a-time conversion of the test's own.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "disc/DiscText.h"

namespace {

typedef std::vector<Byte> Bytes;

void PutUtf8(std::string &out, unsigned c) {
  if (c < 0x80) {
    out += (char)c;
  } else if (c < 0x800) {
    out += (char)(0xC0 | c >> 6);
    out += (char)(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += (char)(0xE0 | c >> 12);
    out += (char)(0x80 | (c >> 6 & 0x3F));
    out += (char)(0x80 | (c & 0x3F));
  } else {
    out += (char)(0xF0 | c >> 18);
    out += (char)(0x80 | (c >> 12 & 0x3F));
    out += (char)(0x80 | (c >> 6 & 0x3F));
    out += (char)(0x80 | (c & 0x3F));
  }
}

// Zeros that end a name pad it; one inside it stays.
std::string WithoutPadding(std::string s) {
  while (!s.empty() && s.back() == '\0')
    s.pop_back();
  return s;
}

// Compression id first; zeros at the end dropped; a pair of surrogates is
// one character, a lone one U+FFFD; an odd last byte is dropped.
std::string Reference(const Bytes &d) {
  std::string out;
  if (d.empty())
    return out;
  if (d[0] == 8)
    for (size_t i = 1; i < d.size(); i++)
      PutUtf8(out, d[i]);
  if (d[0] != 16)
    return WithoutPadding(out);
  std::vector<unsigned> units;
  for (size_t i = 1; i + 2 <= d.size(); i += 2)
    units.push_back((unsigned)(d[i] << 8 | d[i + 1]));
  for (size_t i = 0; i < units.size(); i++) {
    const unsigned u = units[i];
    if (u >= 0xD800 && u < 0xDC00 && i + 1 < units.size() && units[i + 1] >= 0xDC00 && units[i + 1] < 0xE000) {
      PutUtf8(out, 0x10000 + ((u - 0xD800) << 10) + (units[i + 1] - 0xDC00));
      i++;
    } else {
      PutUtf8(out, u >= 0xD800 && u < 0xE000 ? 0xFFFD : u);
    }
  }
  return WithoutPadding(out);
}

TEST(DiscText, DCharsEverywhereAStepCanBreak) {
  // Beside plain ASCII: a zero, the edges of ASCII, Latin-1, a unit whose
  // high byte alone is set, CJK, and surrogates alone and paired.
  const std::vector<unsigned> odd8 = {0x00, 0x01, 0x7F, 0x80, 0xE9, 0xFF};
  const std::vector<unsigned> odd16 = {0x0000, 0x0001, 0x007F, 0x0080, 0x00E9,
                                       0x0100, 0x4E2D, 0xD83D, 0xDE00, 0xFFFF};
  std::string out = "left over from the name before";
  for (size_t units = 0; units <= 40; units++)
    for (size_t at = 0; at <= units; at++)
      for (int compression : {8, 16})
        for (const unsigned odd : compression == 8 ? odd8 : odd16)
          for (const bool twice : {false, true}) {
            Bytes d = {(Byte)compression};
            for (size_t k = 0; k < units; k++) {
              // A surrogate is followed by its other half, so pairs meet steps;
              // twice, the odd unit stands again right after itself.
              unsigned u = k == at || (twice && k == at + 1) ? odd : 'A' + k % 58;
              if (k == at + 1 && odd == 0xD83D)
                u = 0xDE00;
              if (compression == 16)
                d.push_back((Byte)(u >> 8));
              d.push_back((Byte)u);
            }
            for (const size_t cut : {d.size(), d.size() > 1 ? d.size() - 1 : d.size()}) {
              const Bytes name(d.begin(), d.begin() + (long)cut);
              disc::AssignDChars(out, name.data(), name.size());
              ASSERT_EQ(Reference(name), out)
                  << compression << " " << units << " " << at << " " << odd << " " << cut << " " << twice;
              ASSERT_EQ(out, disc::FromDChars(name.data(), name.size()));
              // Latin-1 text as ISO 9660 names hold it goes on past a zero.
              if (compression == 8 && cut > 0) {
                std::string all;
                for (size_t i = 1; i < cut; i++)
                  PutUtf8(all, name[i]);
                ASSERT_EQ(all, disc::FromLatin1(name.data() + 1, cut - 1)) << units << " " << at << " " << odd;
              }
            }
          }
}

TEST(DiscText, Utf16BeAsJolietNamesHoldIt) {
  const Bytes name = {0x00, 'R',  0x00, 'E',  0x00, 'A',  0x00, 'D',  0x00, 'M',  0x00, 'E',  0x00,
                      '.',  0x00, 't',  0x00, 'x',  0x00, 't',  0x4E, 0x2D, 0x00, 0x00, 0x00, 'x'};
  // A zero inside the name stays, for whoever writes it to say so; zeros
  // at its end pad it.
  EXPECT_EQ(std::string("README.txt\xE4\xB8\xAD\0x", 15), disc::FromUtf16Be(name.data(), name.size()));
  EXPECT_EQ("README.txt\xE4\xB8\xAD", disc::FromUtf16Be(name.data(), 24));
  EXPECT_EQ("README.txt", disc::FromUtf16Be(name.data(), 20));
  EXPECT_EQ("README.tx", disc::FromUtf16Be(name.data(), 19));
}

std::string Utf8(unsigned c) {
  std::string s;
  PutUtf8(s, c);
  return s;
}

// Joliet's big-endian UCS-2 / UTF-16 names: a run of ASCII taken a few
// units at a time must end exactly where an odd unit, a zero or the end stands.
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
    std::string utf8;             // what it gives
  } odd[] = {
      {{0x00E9}, Utf8(0xE9)},           {{0x0080}, Utf8(0x80)},   {{0x007F}, "\x7F"},
      {{0x4100}, Utf8(0x4100)},         {{0x2603}, Utf8(0x2603)}, {{0xD834, 0xDD1E}, Utf8(0x1D11E)},
      {{0xD834}, Utf8(0xFFFD)},         {{0xDD1E}, Utf8(0xFFFD)}, {{0x0100 | 'A'}, Utf8(0x141)},
      {{0x0000}, std::string(1, '\0')},
  };
  for (const auto &o : odd)
    for (size_t length = 1; length <= 11; length++)
      for (size_t at = 0; at < length; at++) {
        std::vector<uint16_t> units;
        std::string want;
        for (size_t i = 0; i < length; i++) {
          if (i == at) {
            units.insert(units.end(), o.units.begin(), o.units.end());
            want += o.utf8;
          } else {
            units.push_back((uint16_t)('a' + i));
            want += (char)('a' + i);
          }
        }
        EXPECT_EQ(WithoutPadding(want), Convert(Be(units)))
            << "unit " << std::hex << o.units[0] << " at " << std::dec << at << " of " << length;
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
