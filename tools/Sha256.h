// SHA-256 (FIPS 180-4), for sum.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

class Sha256 {
 public:
  Sha256();
  void Add(const void *data, size_t size);
  // The digest as 64 lower-case hex digits; the object is spent after it.
  std::string HexDigest();

 private:
  void Block(const unsigned char *block);

  uint32_t state_[8];
  unsigned char pending_[64];
  size_t pendingSize_ = 0;
  uint64_t totalBytes_ = 0;
};
