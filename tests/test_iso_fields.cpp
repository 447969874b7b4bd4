// Field decoding of the ISO reader: integers in both byte orders, digit
// dates, directory records and their names, the Joliet test.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

#include "Iso/IsoDecode.h"
#include "support/IsoImageBuilder.h"
#include "support/IsoReaderHarness.h"

using namespace NArchive::NIso;

namespace {

// The eight bytes hold the number twice, little-endian first and then big-endian, and it is
// accepted when both halves agree. In the third row the halves read 0x12345678 and 0x12345679, in
// the fourth 1 and 0, so both rows are refused.
TEST(IsoFields, BothEndian32ComparesItsHalves) {
  struct Case {
    std::vector<uint8_t> bytes;
    FailReason failure;
    UInt32 value;
  } cases[] = {
      {{0x78, 0x56, 0x34, 0x12, 0x12, 0x34, 0x56, 0x78}, FailReason::None, 0x12345678},
      {{0, 0, 0, 0, 0, 0, 0, 0}, FailReason::None, 0},
      {{0x78, 0x56, 0x34, 0x12, 0x12, 0x34, 0x56, 0x79}, FailReason::BadBothEndian, 0},
      {{0x01, 0, 0, 0, 0, 0, 0, 0}, FailReason::BadBothEndian, 0},
  };
  for (const Case &c : cases) {
    // Reset for each row, so the 0 expected on failure shows that a refused field leaves no
    // half-decoded number behind.
    UInt32 value = 0;
    EXPECT_EQ(c.failure, DecodeBoth32(c.bytes.data(), value));
    EXPECT_EQ(c.value, value);
  }
}

// In "1\0\09" the octal escape ends before the 9, so the bytes are '1', 0, 0, '9' and the value is
// 1009. A space, a letter and a sign are refused.
TEST(IsoFields, DigitsCountZeroBytesAsZeroAndRefuseOtherBytes) {
  struct Case {
    const char *bytes;
    FailReason failure;
    UInt32 value;
  } cases[] = {
      {"2010", FailReason::None, 2010},          {"0007", FailReason::None, 7},
      {"\0\0\0\0", FailReason::None, 0},         {"1\0\09", FailReason::None, 1009},
      {"20 0", FailReason::BadDescriptor, 0}, {"201A", FailReason::BadDescriptor, 0},
      {"-100", FailReason::BadDescriptor, 0},
  };
  for (const Case &c : cases) {
    UInt32 value = 0;
    EXPECT_EQ(c.failure, DecodeDigits((const Byte *)c.bytes, 4, value)) << c.bytes;
    EXPECT_EQ(c.value, value) << c.bytes;
  }
}

// The digits split 4-2-2-2-2-2-2 into year down to hundredths, followed by one signed byte that
// counts quarter hours from GMT.
TEST(IsoFields, VolumeDatesDecodeDigitsAndAllZeroForms) {
  const char *texts[] = {"2010061512304599", "0000000000000000"};
  for (const char *text : texts) {
    std::vector<uint8_t> bytes(text, text + 16);
    bytes.push_back(0xF8);  // -8: two hours west
    CDateTime d = {};
    ASSERT_EQ(FailReason::None, DecodeDateTime(bytes.data(), d));
    // Checked for both texts: a date of all '0' digits still reports its offset.
    EXPECT_EQ(-8, d.GmtOffset);
    if (text[0] == '2') {
      EXPECT_EQ(2010, d.Year);
      EXPECT_EQ(6, d.Month);
      EXPECT_EQ(15, d.Day);
      EXPECT_EQ(12, d.Hour);
      EXPECT_EQ(30, d.Minute);
      EXPECT_EQ(45, d.Second);
      EXPECT_EQ(99, d.Hundredths);
    } else {
      EXPECT_EQ(0, d.Year + d.Month + d.Day + d.Hour + d.Minute + d.Second + d.Hundredths);
    }
  }
  const Byte zeros[17] = {};
  // Starts with ones so that the zero sum below proves that the fields were written.
  CDateTime d = {1, 1, 1, 1, 1, 1, 1, 1};
  ASSERT_EQ(FailReason::None, DecodeDateTime(zeros, d));
  EXPECT_EQ(0, d.Year + d.Month + d.Day + d.Hour + d.Minute + d.Second + d.Hundredths + d.GmtOffset);

  // The letter O stands in the tens digit of the month.
  std::vector<uint8_t> letters = iso_test::Bytes("2010O61512304500");
  letters.push_back(0);
  EXPECT_EQ(FailReason::BadDescriptor, DecodeDateTime(letters.data(), d));
}

// No range check and no conversion: month 13 and hour 25 pass through and the year stays 200. Only
// the last byte is taken as signed, so 0xD0 (208) becomes 208 - 256 = -48.
TEST(IsoFields, RecordingDateIsStoredAsRead) {
  const Byte bytes[7] = {200, 13, 40, 25, 61, 99, 0xD0};
  CRecordingDateTime t = {};
  DecodeRecordingDateTime(bytes, t);
  EXPECT_EQ(200, t.Year);
  EXPECT_EQ(13, t.Month);
  EXPECT_EQ(40, t.Day);
  EXPECT_EQ(25, t.Hour);
  EXPECT_EQ(61, t.Minute);
  EXPECT_EQ(99, t.Second);
  EXPECT_EQ(-48, t.GmtOffset);
}

// A record of length l with an identifier of n bytes; the pad byte and the
// system use area hold markers so that misplaced reads show.
std::vector<uint8_t> RawRecord(unsigned l, unsigned n, uint8_t extAttr = 0) {
  iso_test::Record r = iso_test::FileRecord(std::string(n, 'A'), 0x1234, 0x5678);
  r.flags = 0x01;
  std::vector<uint8_t> b = iso_test::EncodeRecord(r);
  // Keeps at least 34 bytes behind the record even when l claims fewer, and cuts the encoded
  // record when l is too small for the identifier.
  b.resize(l < 34 ? 34 : l, 0x5A);
  // An identifier of even length is followed by a pad byte, since 33 + n is then odd. The size
  // check matters for l = 37, n = 4, where index 37 would lie past the end.
  if (n % 2 == 0 && 33 + n < b.size())
    b[33 + n] = 0xEE;  // pad byte: skipped unchecked
  // Written after encoding so that the length byte states l, whatever the identifier would need.
  b[0] = (uint8_t)l;
  b[1] = extAttr;
  return b;
}

// The system use area is what remains after 33 fixed bytes, the identifier and its pad. L=40, N=4
// leaves 40 - (33 + 4 + 1) = 2, while L=37, N=4 needs 38 and is refused. A non-zero extended
// attribute length is refused even when the lengths fit.
TEST(IsoFields, DirectoryRecordTakesExactlyItsLength) {
  struct Case {
    unsigned length, idLength;
    uint8_t extAttr;
    FailReason failure;
    size_t systemUse;
  } cases[] = {
      {34, 1, 0, FailReason::None, 0},    {34, 0, 0, FailReason::None, 0},
      {40, 1, 0, FailReason::None, 6},    {40, 4, 0, FailReason::None, 2},
      {255, 7, 0, FailReason::None, 215}, {37, 4, 0, FailReason::BadDirectoryEntry, 0},
      {33, 0, 0, FailReason::BadDirectoryEntry, 0}, {20, 1, 0, FailReason::BadDirectoryEntry, 0},
      {1, 0, 0, FailReason::BadDirectoryEntry, 0},  {40, 1, 1, FailReason::BadDirectoryEntry, 0},
      {37, 3, 0, FailReason::None, 1},    {36, 3, 0, FailReason::None, 0},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(testing::Message() << "L=" << c.length << " N=" << c.idLength);
    const std::vector<uint8_t> bytes = RawRecord(c.length, c.idLength, c.extAttr);
    CDirRecord r;
    EXPECT_EQ(c.failure, DecodeDirRecord(bytes.data(), c.length, r));
    if (c.failure != FailReason::None)
      continue;
    EXPECT_EQ(0x1234u, r.ExtentLocation);
    EXPECT_EQ(0x5678u, r.DataLength);
    EXPECT_TRUE(r.IsHidden());
    EXPECT_FALSE(r.IsDir());
    EXPECT_EQ(1, r.VolumeSequenceNumber);
    EXPECT_EQ(c.idLength, r.FileId.Size());
    ASSERT_EQ(c.systemUse, r.SystemUseSize);
    // Must hold before the loop runs, as it keeps the indexes below within the record.
    ASSERT_EQ(c.length, r.SystemUseOffset + r.SystemUseSize);
    // An area that started one byte early in the N=4 row would include the 0xEE pad at index 37
    // and fail here.
    for (size_t i = r.SystemUseOffset; i < c.length; i++)
      EXPECT_EQ(0x5A, bytes[i]);
  }
}

// Unlike the 32-bit fields, halves that disagree are accepted here: 34 12 gives 0x1234 and the 99
// 99 after it is ignored.
TEST(IsoFields, BothEndian16TakesTheLittleEndianHalfWithoutComparing) {
  std::vector<uint8_t> bytes = RawRecord(34, 1);
  const uint8_t sequence[4] = {0x34, 0x12, 0x99, 0x99};
  std::memcpy(&bytes[28], sequence, 4);
  CDirRecord r;
  ASSERT_EQ(FailReason::None, DecodeDirRecord(bytes.data(), 34, r));
  EXPECT_EQ(0x1234, r.VolumeSequenceNumber);
}

// Both the length and the value count: two zero bytes are an ordinary identifier, and an empty one
// must be answered without looking at its first byte.
TEST(IsoFields, SelfAndParentAreOneByteZeroOrOne) {
  struct Case {
    std::vector<uint8_t> id;
    bool selfOrParent;
  } cases[] = {{{0}, true}, {{1}, true}, {{2}, false}, {{0, 0}, false}, {{'A'}, false}, {{}, false}};
  for (const Case &c : cases) {
    CDirRecord r;
    r.FileId.CopyFrom(c.id.data(), c.id.size());
    EXPECT_EQ(c.selfOrParent, r.IsSelfOrParent());
  }
}

// Bytes above 0x7F come back unconverted, and the single zero byte of a self entry gives an empty
// name.
TEST(IsoFields, RawNameStopsAtTheFirstZeroAndKeepsVersionAndDot) {
  struct Case {
    std::vector<uint8_t> id;
    std::string name;
  } cases[] = {
      {iso_test::Bytes("README.TXT;1"), "README.TXT;1"},
      {iso_test::Bytes("NOEXT.;1"), "NOEXT.;1"},
      {{'A', 'B', 0, 'C'}, "AB"},
      {{0}, ""},
      {{0xE9, 0x80}, "\xE9\x80"},
  };
  for (const Case &c : cases) {
    CDirRecord r;
    r.FileId.CopyFrom(c.id.data(), c.id.size());
    EXPECT_EQ(c.name, r.GetRawName());
  }
}

std::string Repeat(const std::string &s, size_t times) {
  std::string out;
  for (size_t i = 0; i < times; i++)
    out += s;
  return out;
}

TEST(IsoFields, JolietNameIsBigEndianUcs2InTheAnsiCodePage) {
  // The longest identifier: 127 CJK units and an odd byte (U+4E00), three
  // bytes a unit in UTF-8.
  std::vector<uint8_t> longest = iso_test::Ucs2Be(Repeat("\xE6\x97\xA5", 127));
  // Brings the identifier to 2 * 127 + 1 = 255 bytes, the most a length byte can state. The UTF-8
  // name then takes 128 * 3 = 384 bytes, more than the identifier itself.
  longest.push_back(0x4E);
  struct Case {
    std::vector<uint8_t> id;
    std::string utf8, cp1252;
  } cases[] = {
      {longest, Repeat("\xE6\x97\xA5", 127) + "\xE4\xB8\x80", Repeat("?", 128)},
      {iso_test::Ucs2Be(Repeat("a", 60) + "\xC3\xA9" + Repeat("b", 60)), Repeat("a", 60) + "\xC3\xA9" + Repeat("b", 60),
       Repeat("a", 60) + "\xE9" + Repeat("b", 60)},
      // A lone surrogate has no mapping: the system's default character.
      {{0xD8, 0x00, 0x00, 'A'}, "?A", "?A"},
      {iso_test::Ucs2Be("Caf\xC3\xA9.txt"), "Caf\xC3\xA9.txt", "Caf\xE9.txt"},
      {iso_test::Ucs2Be("\xE6\x97\xA5.txt"), "\xE6\x97\xA5.txt", "?.txt"},
      // Odd length: the last byte is the high half of a unit (U+4E00).
      {{0x00, 'A', 0x4E}, "A\xE4\xB8\x80", "A?"},
      {{0x00, 'A', 0x00, 0x00, 0x00, 'B'}, "A", "A"},
      {{}, "", ""},
  };
  for (const Case &c : cases) {
    CDirRecord r;
    r.FileId.CopyFrom(c.id.data(), c.id.size());
#ifdef _WIN32
    // The expected column is written for code page 1252, where é is one byte and the CJK units
    // turn into question marks.
    EXPECT_EQ(c.cp1252, r.GetJolietName());
#else
    EXPECT_EQ(c.utf8, r.GetJolietName());
#endif
  }
}

// The sequences ending in @, C and E select the three UCS-2 levels. Bit 0 of the flags must be
// clear, while the other seven are ignored, as 0xFE shows.
TEST(IsoFields, JolietNeedsAUcs2EscapeAndNoFlagBit0) {
  struct Case {
    const char *escape;
    Byte flags;
    bool joliet;
  } cases[] = {
      {"%/@", 0, true}, {"%/C", 0, true},  {"%/E", 0, true},  {"%/E", 1, false}, {"%/E", 0xFE, true},
      {"%/F", 0, false}, {"%@E", 0, false}, {"", 0, false},    {"%/", 0, false},
  };
  for (const Case &c : cases) {
    CVolumeDescriptor d;
    std::memcpy(d.EscapeSequences, c.escape, std::strlen(c.escape));
    // A stray byte later in the field must not change the answer, so the field need not be zero
    // after the sequence.
    d.EscapeSequences[20] = 'x';
    d.VolumeFlags = c.flags;
    EXPECT_EQ(c.joliet, d.IsJoliet()) << c.escape << " flags " << (int)c.flags;
  }
}

}  // namespace
