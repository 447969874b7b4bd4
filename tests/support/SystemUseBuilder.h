// System Use entries (SUSP, Rock Ridge, zisofs ZF) as bytes, laid out from
// the standards on their own, for directory records and continuation areas.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace iso_test {

typedef std::vector<uint8_t> Bytes8;

// Any entry: signature, length (4 + data unless given), version 1, data.
Bytes8 SuEntry(const char *signature, const Bytes8 &data, int length = -1);
Bytes8 Sp(uint8_t skip = 0);
Bytes8 Ce(uint32_t block, uint32_t offset, uint32_t length);
Bytes8 Er(const std::string &id, const std::string &descriptor = "d", const std::string &source = "s",
          uint8_t version = 1);
Bytes8 St();
Bytes8 Nm(uint8_t flags, const std::string &name);
// One SL component record.
Bytes8 SlComponent(uint8_t flags, const std::string &content = "");
Bytes8 Sl(uint8_t flags, const std::vector<Bytes8> &components);
// 36 bytes (RRIP 1.10) without a serial, 44 with one.
Bytes8 Px(uint32_t mode, uint32_t links, uint32_t uid, uint32_t gid, bool withSerial = true, uint32_t serial = 0);
Bytes8 Pn(uint32_t high, uint32_t low);
// TF with the given flags and the stamps in order, each 7 or 17 bytes.
Bytes8 Tf(uint8_t flags, const std::vector<Bytes8> &stamps);
// A 7-byte date (year since 1900) and a 17-byte one from 16 digits.
Bytes8 ShortStamp(uint8_t year, uint8_t month, uint8_t day, uint8_t hour, uint8_t minute, uint8_t second,
                  int8_t offset);
Bytes8 LongStamp(const std::string &digits16, int8_t offset);
Bytes8 Cl(uint32_t block);
Bytes8 Pl(uint32_t block);
Bytes8 Re();
Bytes8 Zf(uint32_t uncompressedSize, uint8_t headerUnits = 4, uint8_t blockLog2 = 15, const char *algorithm = "pz");

// Joins entries into one field.
Bytes8 Join(const std::vector<Bytes8> &entries);

}  // namespace iso_test
