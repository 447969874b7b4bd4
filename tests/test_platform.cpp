// The platform calls the readers rely on. The same cases run against the
// POSIX layer and against the real Windows functions under Wine.
#include <gtest/gtest.h>

#include <cstring>

#include "platform/Platform.h"
#include "support/TextConvert.h"

using namespace NPlatform;

namespace {

// The cast comes before the shift, because shifting a 32-bit value by 32 is undefined.
UInt64 Ticks(const FileTime &t) { return ((UInt64)t.dwHighDateTime << 32) | t.dwLowDateTime; }

TEST(SystemTimeToFileTime, KnownDates) {
  // Ticks are 100 ns counted from 1601-01-01, hence 0 in the first row. The third field is the day
  // of the week, which must be ignored: 2010-06-15 was a Tuesday but is given as 0.
  struct Case {
    SystemTime st;
    UInt64 ticks;
  } cases[] = {
      {{1601, 1, 0, 1, 0, 0, 0, 0}, 0},
      {{1970, 1, 4, 1, 0, 0, 0, 0}, 116444736000000000ull},
      {{2010, 6, 0, 15, 12, 30, 45, 0}, 129210786450000000ull},
      {{2000, 2, 0, 29, 23, 59, 59, 999}, 125963423999990000ull},
      {{30827, 12, 0, 31, 23, 59, 59, 999}, 0x7FFF35F4F06C58F0ull},
  };
  for (const Case &c : cases) {
    // Starts as non-zero so that the 1601 row proves the zeros were written.
    FileTime ft{1, 1};
    ASSERT_TRUE(SystemTimeToFileTime(&c.st, &ft)) << c.st.wYear;
    EXPECT_EQ(c.ticks, Ticks(ft)) << c.st.wYear << "-" << c.st.wMonth << "-" << c.st.wDay;
  }
}

TEST(SystemTimeToFileTime, RejectsFieldsOutsideTheCalendar) {
  // 2001 is no leap year, so its 29 February is refused while that of 2000 passes above. Months,
  // hours, minutes, seconds and milliseconds are tried one past their last value.
  const SystemTime bad[] = {
      {1600, 12, 0, 31, 0, 0, 0, 0}, {30828, 1, 0, 1, 0, 0, 0, 0}, {2001, 0, 0, 1, 0, 0, 0, 0},
      {2001, 13, 0, 1, 0, 0, 0, 0},  {2001, 2, 0, 29, 0, 0, 0, 0}, {1900, 2, 0, 29, 0, 0, 0, 0},
      {2001, 4, 0, 31, 0, 0, 0, 0},  {2001, 1, 0, 0, 0, 0, 0, 0},  {2001, 1, 0, 1, 24, 0, 0, 0},
      {2001, 1, 0, 1, 0, 60, 0, 0},  {2001, 1, 0, 1, 0, 0, 60, 0}, {2001, 1, 0, 1, 0, 0, 0, 1000},
  };
  for (const SystemTime &st : bad) {
    FileTime ft{7, 7};
    EXPECT_FALSE(SystemTimeToFileTime(&st, &ft)) << st.wYear << "-" << st.wMonth << "-" << st.wDay;
  }
}

TEST(CodePages, Utf8PathToUtf16) {
  char16_t out[kImagePathUnits];
  ASSERT_TRUE(ImagePathToWide("d\xC3\xA9j\xC3\xA0/\xE6\x97\xA5\xF0\x9F\x98\x80.iso", out));
  // The last character before ".iso" takes four bytes in UTF-8 and a surrogate pair in UTF-16. The
  // comparison below covers the terminator too, as sizeof counts it.
  const char16_t expected[] = u"d\u00e9j\u00e0/\u65e5\U0001F600.iso";
  EXPECT_EQ(0, std::memcmp(expected, out, sizeof(expected)));

  // 255 units and the terminator fit; one more does not.
  EXPECT_TRUE(ImagePathToWide(std::string(255, 'a').c_str(), out));
  EXPECT_FALSE(ImagePathToWide(std::string(256, 'a').c_str(), out));
}

TEST(CodePages, EmptyTextConvertsToEmpty) {
  // Both outputs start with text in them, so a conversion that returns true without clearing them
  // is caught.
  UString w = u"x";
  EXPECT_TRUE(AnsiToWide("", w));
  EXPECT_TRUE(w.empty());
  AString a = "x";
  EXPECT_TRUE(WideToAnsi(u"", a));
  EXPECT_TRUE(a.empty());
  EXPECT_EQ(nullptr, WideToAnsiZ(nullptr));
}

TEST(CodePages, AnsiRoundTripAndDefaultCharacters) {
  UString w;
  AString a;
  // Starts as true to show that a conversion without replacements resets it.
  bool usedDefault = true;
  ASSERT_TRUE(WideToAnsi(u"Caf\u00e9 \u00fc", a, &usedDefault));
  EXPECT_FALSE(usedDefault);
  ASSERT_TRUE(AnsiToWide(a, w));
  EXPECT_EQ(u"Caf\u00e9 \u00fc", w);

  ASSERT_TRUE(WideToAnsi(u"a\u65e5\u672cb", a, &usedDefault));
  // The caller owns the returned array and releases it with delete[], as at the end of this test.
  char *z = WideToAnsiZ(u"a\u65e5b");
  ASSERT_NE(nullptr, z);
#ifdef _WIN32
  // Code page 1252 has no CJK: "_" for UDF names, the system's "?" for Joliet.
  EXPECT_EQ("a__b", a);
  EXPECT_TRUE(usedDefault);
  EXPECT_STREQ("a?b", z);
#else
  // UTF-8 holds everything; each of these needs three bytes.
  EXPECT_EQ("a\xE6\x97\xA5\xE6\x9C\xAC" "b", a);
  EXPECT_FALSE(usedDefault);
  EXPECT_STREQ("a\xE6\x97\xA5" "b", z);
  // An unpaired surrogate cannot be encoded.
  ASSERT_TRUE(WideToAnsi(std::u16string(u"x") + (char16_t)0xD800 + u"y", a, &usedDefault));
  EXPECT_EQ("x_y", a);
  EXPECT_TRUE(usedDefault);
#endif
  delete[] z;
}

TEST(CodePages, SwapUcs2) {
  // Five bytes make two whole units and a half. The odd 0x42 becomes the high byte of a third
  // unit, 0x4200, and the fourth unit is left untouched.
  const Byte be[5] = {0x00, 0x41, 0x65, 0xE5, 0x42};
  char16_t out[4] = {};
  SwapUcs2(be, sizeof(be), out);
  EXPECT_EQ(u'A', out[0]);
  EXPECT_EQ((char16_t)0x65E5, out[1]);
  EXPECT_EQ((char16_t)0x4200, out[2]);
  EXPECT_EQ(0, out[3]);
}

TEST(TempPath, EndsWithASeparator) {
  char buf[260];
  const UInt32 n = GetTempPathA(sizeof(buf), buf);
  ASSERT_GT(n, 0u);
  ASSERT_LT(n, sizeof(buf));
  EXPECT_TRUE(buf[n - 1] == '/' || buf[n - 1] == '\\');
  char tiny[1];
  // On success the result leaves out the terminator; when the buffer is too small it is the size
  // needed, terminator included, hence n + 1.
  EXPECT_EQ(n + 1, GetTempPathA(1, tiny));
}

TEST(ModuleName, IsAFullPath) {
  char buf[260];
  const UInt32 n = GetOwnModuleFileName(buf, sizeof(buf));
  ASSERT_GT(n, 0u);
  EXPECT_TRUE(std::strchr(buf, '/') || std::strchr(buf, '\\'));
}

}  // namespace
