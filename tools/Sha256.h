// SHA-256 (FIPS 180-4), for sum and verify.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "BlockDigest.h"

class Sha256 : public BlockDigest<Sha256> {
 public:
  Sha256();
  // The digest as 64 lower-case hex digits; the object is spent after it.
  std::string HexDigest();

 private:
  friend class BlockDigest<Sha256>;
  void Block(const unsigned char *block);

  uint32_t state_[8];
};
