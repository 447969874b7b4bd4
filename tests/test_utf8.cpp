// The one UTF-8 check every layer uses: which byte sequences are UTF-8,
// what a decoder makes of the rest, and the two repairs.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/Utf8.h"
#include "platform/Platform.h"

namespace {

struct Case {
  const char *what;
  std::string bytes;
  bool valid;
  std::vector<uint32_t> decoded;  // as Decode gives it, one step a value
  std::string repaired;           // Repair: each bad byte as Latin-1
};

// Latin-1 of a byte, as both repairs write it.
std::string L(unsigned char c) {
  char out[2];
  return std::string(out, utf8::Encode(out, c));
}

const uint32_t R = utf8::kReplacement;

const std::vector<Case> &Cases() {
  static const std::vector<Case> cases = {
      {"ascii", "a/b", true, {'a', '/', 'b'}, "a/b"},
      {"two bytes", "\xC3\xA9", true, {0xE9}, "\xC3\xA9"},
      {"three bytes", "\xE2\x82\xAC", true, {0x20AC}, "\xE2\x82\xAC"},
      {"four bytes", "\xF0\x9F\x98\x80", true, {0x1F600}, "\xF0\x9F\x98\x80"},
      {"last scalar", "\xF4\x8F\xBF\xBF", true, {0x10FFFF}, "\xF4\x8F\xBF\xBF"},
      {"last before surrogates", "\xED\x9F\xBF", true, {0xD7FF}, "\xED\x9F\xBF"},
      {"first after surrogates", "\xEE\x80\x80", true, {0xE000}, "\xEE\x80\x80"},
      // Overlong forms: a "/" that a path check would not see.
      {"overlong two", "\xC0\xAF", false, {R, R}, L(0xC0) + L(0xAF)},
      {"overlong C1", "\xC1\xBF", false, {R, R}, L(0xC1) + L(0xBF)},
      {"overlong three", "\xE0\x80\xAF", false, {R, R, R}, L(0xE0) + L(0x80) + L(0xAF)},
      {"overlong four", "\xF0\x80\x80\xAF", false, {R, R, R, R}, L(0xF0) + L(0x80) + L(0x80) + L(0xAF)},
      // Surrogates, alone or paired, are no UTF-8.
      {"high surrogate", "\xED\xA0\x80", false, {R, R, R}, L(0xED) + L(0xA0) + L(0x80)},
      {"low surrogate", "\xED\xBF\xBF", false, {R, R, R}, L(0xED) + L(0xBF) + L(0xBF)},
      {"surrogate pair",
       "\xED\xA0\xBD\xED\xB8\x80",
       false,
       {R, R, R, R, R, R},
       L(0xED) + L(0xA0) + L(0xBD) + L(0xED) + L(0xB8) + L(0x80)},
      // Past U+10FFFF.
      {"above the last", "\xF4\x90\x80\x80", false, {R, R, R, R}, L(0xF4) + L(0x90) + L(0x80) + L(0x80)},
      {"lead F5", "\xF5\x80\x80\x80", false, {R, R, R, R}, L(0xF5) + L(0x80) + L(0x80) + L(0x80)},
      {"lead FF", "\xFF", false, {R}, L(0xFF)},
      // Cut sequences, at the end and before another character.
      {"cut at end", "a\xE2\x82", false, {'a', R, R}, "a" + L(0xE2) + L(0x82)},
      {"cut four", "\xF0\x9F\x98", false, {R, R, R}, L(0xF0) + L(0x9F) + L(0x98)},
      {"cut before ascii", "\xC3z", false, {R, 'z'}, L(0xC3) + "z"},
      {"lone continuation", "\x80x", false, {R, 'x'}, L(0x80) + "x"},
      {"good after bad", "\xFF\xC3\xA9", false, {R, 0xE9}, L(0xFF) + "\xC3\xA9"},
  };
  return cases;
}

TEST(Utf8, EveryCheckAgreesOnEachSequence) {
  for (const Case &c : Cases()) {
    EXPECT_EQ(c.valid, utf8::IsValid(c.bytes)) << c.what;
    std::vector<uint32_t> decoded;
    const auto *bytes = reinterpret_cast<const uint8_t *>(c.bytes.data());
    for (size_t i = 0; i < c.bytes.size();)
      decoded.push_back(utf8::Decode(bytes, c.bytes.size(), i));
    EXPECT_EQ(c.decoded, decoded) << c.what;
    size_t whole = 0;
    for (size_t i = 0, n; i < c.bytes.size() && (n = utf8::SequenceAt(c.bytes, i)) != 0; i += n)
      whole += n;
    EXPECT_EQ(c.valid, whole == c.bytes.size()) << c.what;
    const std::string repaired = utf8::Repair(c.bytes);
    EXPECT_EQ(c.repaired, repaired) << c.what;
    EXPECT_TRUE(utf8::IsValid(repaired)) << c.what;
    // A name that is not UTF-8 is read as Latin-1, whole.
    std::string latin1;
    for (unsigned char b : c.bytes)
      latin1 += L(b);
    EXPECT_EQ(c.valid ? c.bytes : latin1, utf8::ValidOrLatin1(c.bytes)) << c.what;
  }
}

// The POSIX stand-in for MultiByteToWideChar decodes through the same
// check: one U+FFFD a bad byte, never a unit of an overlong or a surrogate.
TEST(Utf8, ThePlatformConversionDecodesTheSameWay) {
#ifdef _WIN32
  GTEST_SKIP() << "Windows decodes with its own MultiByteToWideChar";
#endif
  for (const Case &c : Cases()) {
    std::u16string expected;
    for (uint32_t v : c.decoded) {
      if (v >= 0x10000) {
        expected += (char16_t)(0xD800 + ((v - 0x10000) >> 10));
        expected += (char16_t)(0xDC00 + ((v - 0x10000) & 0x3FF));
      } else {
        expected += (char16_t)v;
      }
    }
    char16_t units[32] = {};
    const int n =
        NPlatform::MultiByteToWideChar(NPlatform::kCpUtf8, 0, c.bytes.data(), (int)c.bytes.size(), units, 32);
    EXPECT_EQ(expected, std::u16string(units, (size_t)n)) << c.what;
  }
}

TEST(Utf8, Utf16AndLatin1Conversions) {
  // A pair is one character; a lone surrogate, first or last, is U+FFFD.
  const char16_t units[] = {u'a', 0xD83D, 0xDE00, 0xDC00, u'b', 0xD800};
  std::string out = ">";
  utf8::AppendUtf16(out, units, 6);
  EXPECT_EQ(
      ">a\xF0\x9F\x98\x80\xEF\xBF\xBD"
      "b\xEF\xBF\xBD",
      out);
  // Big-endian bytes: a zero unit is a character, an odd last byte is
  // dropped.
  const uint8_t be[] = {0, 'x', 0xD8, 0x3D, 0xDE, 0x00, 0x00, 0xE9, 0, 0, 0, 'y', 0x20};
  char room[3 * 7];
  EXPECT_EQ(std::string("x\xF0\x9F\x98\x80\xC3\xA9") + '\0' + "y",
            std::string(room, utf8::FromUtf16Be(room, be, sizeof be)));
  EXPECT_EQ("x", std::string(room, utf8::FromUtf16Be(room, be, 3)));
  // Latin-1 on both sides of the eight-byte steps, a zero among them.
  const char literal[] = "plain ascii \xE9t\xE9 and more\0tail";
  const std::string text(literal, sizeof literal - 1);
  const auto *p = reinterpret_cast<const uint8_t *>(text.data());
  char wide[2 * 64];
  const std::string all(wide, utf8::FromLatin1(wide, p, text.size()));
  EXPECT_EQ(std::string("plain ascii \xC3\xA9t\xC3\xA9 and more") + '\0' + "tail", all);
}

}  // namespace
