// MD5 (RFC 1321), for the checksums discs carry: md5sum.txt lists, the
// isomd5sum tag and xorriso's session tags.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "BlockDigest.h"

class Md5 : public BlockDigest<Md5> {
 public:
  Md5();
  // The digest as 32 lower-case hex digits; the object is spent after it.
  std::string HexDigest();

 private:
  friend class BlockDigest<Md5>;
  void Block(const unsigned char *block);

  uint32_t state_[4];
};
