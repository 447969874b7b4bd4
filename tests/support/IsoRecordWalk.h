// Directory records of an ISO 9660 image read straight from its bytes, with
// their System Use fields, for tests of the decoders that take those fields
// without running the reader.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace iso_test {

struct RawRecord {
  std::vector<uint8_t> id;  // {0} self, {1} parent
  uint32_t extent = 0, length = 0;
  uint8_t flags = 0;
  std::vector<uint8_t> systemUse;  // after the identifier and its padding
  bool IsDir() const { return (flags & 0x02) != 0; }
};

class RawIso {
 public:
  std::vector<uint8_t> bytes;

  // Reads a whole image file; empty bytes when it cannot.
  static RawIso Load(const std::string &path);
  // The root record of the primary volume descriptor.
  RawRecord Root() const;
  // Every record of a directory's extent, "." and ".." first.
  std::vector<RawRecord> Records(const RawRecord &dir) const;
  // length bytes at block and offset; false outside the image.
  bool Read(uint32_t block, uint32_t offset, uint32_t length, uint8_t *out) const;
};

}  // namespace iso_test
