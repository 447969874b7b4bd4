// The UDF building blocks: the CRC-16, the six tag checks in their order,
// and d-string decoding.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Udf/UdfCrc16.h"
#include "common/ByteOrder.h"
#include "Udf/UdfDString.h"
#include "Udf/UdfTag.h"
#include "support/UdfImageBuilder.h"
#include "support/UdfTagSeal.h"

using namespace NArchive::NUdf;
using udf_image::Bytes;
using udf_image::TagFault;

namespace {

TEST(UdfCrc16, MatchesXmodemCheckValues) {
  const std::string check = "123456789";
  EXPECT_EQ(0x31C3, Crc16(reinterpret_cast<const Byte *>(check.data()), check.size()));
  EXPECT_EQ(0, Crc16(nullptr, 0));
  // One byte from a zero CRC is the table entry itself.
  const struct {
    Byte b;
    UInt16 entry;
  } entries[] = {{0x01, 0x1021}, {0x80, 0x9188}, {0xFF, 0x1EF0}};
  for (const auto &e : entries)
    EXPECT_EQ(e.entry, Crc16(&e.b, 1)) << (int)e.b;
}

// Every length and start around the eight-byte steps and the 16-byte
// folds, up to the lengths of File Entries, against the test side's own
// byte-at-a-time CRC.
TEST(UdfCrc16, EqualsTheByteAtATimeCrcAtEveryLengthAndStart) {
  Bytes data(224);
  for (size_t i = 0; i < data.size(); i++)
    data[i] = (Byte)(i * 151 + 89 + (i >> 3));
  for (size_t start = 0; start < 8; start++)
    for (size_t length = 0; start + length <= data.size(); length++)
      ASSERT_EQ(udf_seal::Crc16(data.data() + start, length), Crc16(data.data() + start, length))
          << "start " << start << ", length " << length;
}

// Recomputes the checksum byte alone, after a tag field was changed.
void FixChecksum(Bytes &d) { d[4] = udf_seal::TagChecksum(d.data()); }

Bytes Descriptor(size_t size, long crcLength, TagFault fault = TagFault::None) {
  Bytes d(size, 0);
  for (size_t i = 16; i < size; i++)
    d[i] = (Byte)(i * 7);
  udf_image::SealTag(d, 261, 1234, fault, crcLength);
  return d;
}

TEST(UdfTag, ChecksInOrder) {
  struct Case {
    const char *what;
    Bytes bytes;
    size_t available;
    FailReason result;
  } cases[] = {
      {"good, bytes to spare", Descriptor(80, 48), 80, FailReason::None},
      {"exactly 16 + CRC length bytes", Descriptor(64, 48), 64, FailReason::None},
      {"one byte short of the CRC range", Descriptor(64, 48), 63, FailReason::Truncated},
      {"fewer than 16 bytes", Descriptor(64, 48), 15, FailReason::Truncated},
      {"checksum", Descriptor(64, 48, TagFault::Checksum), 64, FailReason::TagChecksum},
      {"reserved byte with checksum adjusted", Descriptor(64, 48, TagFault::Reserved), 64, FailReason::BadDescriptor},
      {"CRC", Descriptor(64, 48, TagFault::Crc), 64, FailReason::TagCrc},
      {"CRC length past the end", Descriptor(64, 48, TagFault::CrcLengthPastEnd), 64, FailReason::Truncated},
      {"CRC length 0 with CRC 0", Descriptor(64, 0), 64, FailReason::None},
      {"exactly the tag, CRC length 0", Descriptor(16, 0), 16, FailReason::None},
  };
  for (const Case &c : cases) {
    CTag tag;
    EXPECT_EQ(c.result, tag.Parse(c.bytes.data(), c.available)) << c.what;
  }

  // CRC length 0 passes only with a CRC field of 0.
  Bytes nonZeroCrc = Descriptor(32, 0);
  nonZeroCrc[8] = 1;
  FixChecksum(nonZeroCrc);
  CTag tag;
  EXPECT_EQ(FailReason::TagCrc, tag.Parse(nonZeroCrc.data(), nonZeroCrc.size()));
}

// The checksum is a sum modulo 256 of fifteen bytes: tags whose bytes
// carry over in every place, against the test side's own sum; one off is
// refused.
TEST(UdfTag, ChecksumWrapsAtEveryByteValue) {
  for (unsigned pattern = 0; pattern < 256; pattern++) {
    Bytes d(16);
    for (size_t i = 0; i < d.size(); i++)
      d[i] = (Byte)(pattern == 255 ? 0xFF : pattern * 37 + i * 91);
    d[5] = 0;  // reserved
    SetLe16(d.data() + 8, 0);  // CRC
    SetLe16(d.data() + 10, 0);  // CRC length
    FixChecksum(d);
    CTag tag;
    ASSERT_EQ(FailReason::None, tag.Parse(d.data(), d.size())) << pattern;
    d[4]++;
    ASSERT_EQ(FailReason::TagChecksum, tag.Parse(d.data(), d.size())) << pattern;
  }
}

TEST(UdfTag, StoresIdAndVersionAndIgnoresLocationAndSerial) {
  for (UInt16 version : {2, 3, 77}) {
    Bytes d = Descriptor(48, 32);
    d[2] = (Byte)version;
    d[6] = 0x55;  // serial
    d[12] = 0x99;  // location
    FixChecksum(d);
    CTag tag;
    ASSERT_EQ(FailReason::None, tag.Parse(d.data(), d.size())) << version;
    EXPECT_EQ(261, tag.Id);
    EXPECT_EQ(version, tag.Version);
  }
}

TEST(UdfDString, DecodesCompressionIds) {
  struct Case {
    std::vector<Byte> bytes;
    int length;
    std::u16string text;
  } cases[] = {
      {{0x08, 0x41, 0x00, 0x42}, 4, u"A"},
      {{0x08, 'a', 'b', 'c'}, 3, u"ab"},
      {{0x08, 0xE9}, 2, u"\u00E9"},
      {{0x10, 0x65, 0xE5, 0x00, 0x41}, 5, u"\u65E5A"},
      {{0x10, 0x65, 0xE5, 0x00, 0x41}, 4, u"\u65E5"},
      {{0x10, 0x00, 0x00, 0x00, 0x41}, 5, u""},
      {{0xFE, 'x', 'y'}, 3, u"[unknow]"},
      {{0x08, 'x'}, 0, u""},
      {{0x08, 'x'}, -3, u""},
      {{0x10}, 1, u""},
  };
  for (const Case &c : cases)
    EXPECT_EQ(c.text, DecodeDString(c.bytes.data(), c.length)) << (int)c.bytes[0] << " " << c.length;
  EXPECT_EQ(u"", FileName(CByteBuffer()));
}

// Names longer than a step of eight bytes, with an odd unit, a zero or a
// cut at every place, against a unit-at-a-time decoding of the test's own.
TEST(UdfDString, LongNamesDecodeAsUnitByUnit) {
  const auto reference = [](const Bytes &d) {
    std::u16string text;
    if (d[0] == 8)
      for (size_t i = 1; i < d.size() && d[i] != 0; i++)
        text += (char16_t)d[i];
    for (size_t i = 1; d[0] == 16 && i + 2 <= d.size() && (d[i] | d[i + 1]) != 0; i += 2)
      text += (char16_t)(d[i] << 8 | d[i + 1]);
    return text;
  };
  const unsigned odd8[] = {0x00, 0x7F, 0x80, 0xFF};
  const unsigned odd16[] = {0x0000, 0x0100, 0x00E9, 0x4E2D, 0xD83D, 0x0041};
  for (size_t units = 0; units <= 40; units++)
    for (size_t at = 0; at <= units; at++)
      for (int compression : {8, 16})
        for (const unsigned odd : compression == 8 ? std::vector<unsigned>(odd8, odd8 + 4)
                                                   : std::vector<unsigned>(odd16, odd16 + 6)) {
          Bytes d = {(Byte)compression};
          for (size_t k = 0; k < units; k++) {
            const unsigned u = k == at ? odd : 'a' + k % 26;
            if (compression == 16)
              d.push_back((Byte)(u >> 8));
            d.push_back((Byte)u);
          }
          // An odd last byte is half a unit.
          for (const size_t cut : {d.size(), d.size() > 1 ? d.size() - 1 : d.size()}) {
            const Bytes name(d.begin(), d.begin() + (long)cut);
            ASSERT_EQ(reference(name), DecodeDString(name.data(), (int)name.size()))
                << compression << " " << units << " " << at << " " << odd << " " << cut;
          }
        }
}

TEST(UdfDString, LogicalVolumeNameCountIsCappedAt127) {
  Byte id[128];
  id[0] = 8;
  for (int i = 1; i < 128; i++)
    id[i] = (Byte)('A' + i % 26);
  id[127] = 200;
  const UString name = LogVolName(id);
  ASSERT_EQ(126u, name.size());
  EXPECT_EQ(u'A' + 126 % 26, name.back());
  id[127] = 4;
  EXPECT_EQ(u"BCD", LogVolName(id));
}

}  // namespace
