#include "IsoRecordWalk.h"

#include <cstring>
#include <fstream>
#include <iterator>

namespace iso_test {

namespace {

const uint32_t kBlockBytes = 2048;

uint32_t Le32At(const uint8_t *p) { return (uint32_t)p[0] | p[1] << 8 | p[2] << 16 | (uint32_t)p[3] << 24; }

// ECMA-119 9.1: one directory record at p, which holds at least its length.
RawRecord Decode(const uint8_t *p) {
  RawRecord r;
  const unsigned length = p[0];
  // An identifier longer than its record is cut at the record's end.
  const unsigned idLength = p[32] < length - 33 ? p[32] : length - 33;
  r.extent = Le32At(p + 2);
  r.length = Le32At(p + 10);
  r.flags = p[25];
  r.id.assign(p + 33, p + 33 + idLength);
  const unsigned suStart = 33 + idLength + (idLength % 2 == 0 ? 1 : 0);
  if (suStart < length)
    r.systemUse.assign(p + suStart, p + length);
  return r;
}

}  // namespace

RawIso RawIso::Load(const std::string &path) {
  RawIso iso;
  std::ifstream in(path, std::ios::binary);
  iso.bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return iso;
}

RawRecord RawIso::Root() const {
  const size_t pvd = 16 * kBlockBytes;
  if (bytes.size() < pvd + kBlockBytes)
    return RawRecord();
  return Decode(&bytes[pvd + 156]);
}

std::vector<RawRecord> RawIso::Records(const RawRecord &dir) const {
  std::vector<RawRecord> out;
  const uint64_t start = (uint64_t)dir.extent * kBlockBytes;
  if (start + dir.length > bytes.size())
    return out;
  for (uint64_t pos = 0; pos < dir.length;) {
    const uint8_t *p = &bytes[start + pos];
    // A zero length byte, or a record that cannot be one, ends the block.
    if (p[0] < 34 || pos % kBlockBytes + p[0] > kBlockBytes || pos + p[0] > dir.length) {
      pos = (pos / kBlockBytes + 1) * kBlockBytes;
      continue;
    }
    out.push_back(Decode(p));
    pos += p[0];
  }
  return out;
}

bool RawIso::Read(uint32_t block, uint32_t offset, uint32_t length, uint8_t *out) const {
  const uint64_t start = (uint64_t)block * kBlockBytes + offset;
  if (start > bytes.size() || length > bytes.size() - start)
    return false;
  std::memcpy(out, &bytes[start], length);
  return true;
}

}  // namespace iso_test
