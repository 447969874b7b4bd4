/*
 * Builds each entry by collecting its data bytes and passing them to SuEntry, which puts the
 * four-byte header in front. Numbers go through BothBytes, since these standards record them in
 * both byte orders, and Append strings the parts together. Join then sets finished entries end to
 * end, with no padding between them.
 */
#include "SystemUseBuilder.h"

#include <cstring>

namespace iso_test {

namespace {

void Append(Bytes8 &out, const Bytes8 &more) {
  // resize and copy: GCC 12 warns falsely on insert into a short vector.
  const size_t at = out.size();
  out.resize(at + more.size());
  // With nothing to add, at equals the size and out[at] would name no element.
  if (!more.empty())
    std::memcpy(&out[at], more.data(), more.size());
}

// 0x01020304 becomes 04 03 02 01 01 02 03 04: little-endian first, then big-endian.
Bytes8 BothBytes(uint32_t v) {
  Bytes8 b(8);
  for (int i = 0; i < 4; i++) {
    b[i] = (uint8_t)(v >> (8 * i));
    b[7 - i] = (uint8_t)(v >> (8 * i));
  }
  return b;
}

Bytes8 Text(const std::string &s) { return Bytes8(s.begin(), s.end()); }

}  // namespace

Bytes8 SuEntry(const char *signature, const Bytes8 &data, int length) {
  Bytes8 e(4 + data.size());
  e[0] = (uint8_t)signature[0];
  e[1] = (uint8_t)signature[1];
  // The length is one byte, so data can have at most 251 bytes. A length given by the caller
  // changes only this byte, not the bytes that follow.
  e[2] = (uint8_t)(length < 0 ? 4 + data.size() : length);
  e[3] = 1;
  if (!data.empty())
    std::memcpy(&e[4], data.data(), data.size());
  return e;
}

Bytes8 Sp(uint8_t skip) { return SuEntry("SP", {0xBE, 0xEF, skip}); }

Bytes8 Ce(uint32_t block, uint32_t offset, uint32_t length) {
  Bytes8 d = BothBytes(block);
  Append(d, BothBytes(offset));
  Append(d, BothBytes(length));
  return SuEntry("CE", d);
}

Bytes8 Er(const std::string &id, const std::string &descriptor, const std::string &source, uint8_t version) {
  Bytes8 d = {(uint8_t)id.size(), (uint8_t)descriptor.size(), (uint8_t)source.size(), version};
  Append(d, Text(id + descriptor + source));
  return SuEntry("ER", d);
}

Bytes8 St() { return SuEntry("ST", {}); }

Bytes8 Nm(uint8_t flags, const std::string &name) {
  Bytes8 d = {flags};
  Append(d, Text(name));
  return SuEntry("NM", d);
}

Bytes8 SlComponent(uint8_t flags, const std::string &content) {
  Bytes8 c = {flags, (uint8_t)content.size()};
  Append(c, Text(content));
  return c;
}

Bytes8 Sl(uint8_t flags, const std::vector<Bytes8> &components) {
  Bytes8 d = {flags};
  for (const Bytes8 &c : components)
    Append(d, c);
  return SuEntry("SL", d);
}

Bytes8 Px(uint32_t mode, uint32_t links, uint32_t uid, uint32_t gid, bool withSerial, uint32_t serial) {
  Bytes8 d = BothBytes(mode);
  Append(d, BothBytes(links));
  Append(d, BothBytes(uid));
  Append(d, BothBytes(gid));
  if (withSerial)
    Append(d, BothBytes(serial));
  return SuEntry("PX", d);
}

Bytes8 Pn(uint32_t high, uint32_t low) {
  Bytes8 d = BothBytes(high);
  Append(d, BothBytes(low));
  return SuEntry("PN", d);
}

// Nothing compares flags with stamps: the caller sets the bits that match their number and form.
Bytes8 Tf(uint8_t flags, const std::vector<Bytes8> &stamps) {
  Bytes8 d = {flags};
  for (const Bytes8 &s : stamps)
    Append(d, s);
  return SuEntry("TF", d);
}

Bytes8 ShortStamp(uint8_t year, uint8_t month, uint8_t day, uint8_t hour, uint8_t minute, uint8_t second,
                  int8_t offset) {
  // A negative offset keeps its two's complement bits: -4 is stored as 0xFC.
  return {year, month, day, hour, minute, second, (uint8_t)offset};
}

Bytes8 LongStamp(const std::string &digits16, int8_t offset) {
  Bytes8 s = Text(digits16);
  // Short input is filled up with the digit 0 and long input is cut, so the result has 17 bytes:
  // "2024" becomes 2024 and twelve zeros, then the offset.
  s.resize(16, '0');
  s.push_back((uint8_t)offset);
  return s;
}

Bytes8 Cl(uint32_t block) { return SuEntry("CL", BothBytes(block)); }
Bytes8 Pl(uint32_t block) { return SuEntry("PL", BothBytes(block)); }
Bytes8 Re() { return SuEntry("RE", {}); }

Bytes8 Zf(uint32_t uncompressedSize, uint8_t headerUnits, uint8_t blockLog2, const char *algorithm) {
  Bytes8 d = {(uint8_t)algorithm[0], (uint8_t)algorithm[1], headerUnits, blockLog2};
  Append(d, BothBytes(uncompressedSize));
  return SuEntry("ZF", d);
}

Bytes8 Join(const std::vector<Bytes8> &entries) {
  Bytes8 out;
  for (const Bytes8 &e : entries)
    Append(out, e);
  return out;
}

}  // namespace iso_test
