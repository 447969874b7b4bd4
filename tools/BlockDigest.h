// What MD5 and SHA-256 share: the message taken in 64-byte blocks, a tail
// held back until a block is full, and the padding that closes it with the
// message's length in bits.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>

// Hash supplies Block(const unsigned char *block), the compression of one
// block into its state.
template <class Hash>
class BlockDigest {
 public:
  void Add(const void *data, size_t size) {
    const unsigned char *bytes = (const unsigned char *)data;
    totalBytes_ += size;
    if (pendingSize_) {
      const size_t take = std::min(size, sizeof pending_ - pendingSize_);
      std::memcpy(pending_ + pendingSize_, bytes, take);
      pendingSize_ += take;
      bytes += take;
      size -= take;
      if (pendingSize_ < sizeof pending_)
        return;
      static_cast<Hash *>(this)->Block(pending_);
      pendingSize_ = 0;
    }
    for (; size >= 64; bytes += 64, size -= 64)
      static_cast<Hash *>(this)->Block(bytes);
    std::memcpy(pending_, bytes, size);
    pendingSize_ = size;
  }

 protected:
  // Pads the message and closes it with its length: most significant byte
  // first for SHA-256, least significant first for MD5.
  void Close(bool bigEndianLength) {
    const uint64_t bits = totalBytes_ * 8;
    unsigned char tail[72] = {0x80};
    const size_t padding = (pendingSize_ < 56 ? 56 : 120) - pendingSize_;
    for (int i = 0; i < 8; i++)
      tail[padding + i] = (unsigned char)(bits >> (bigEndianLength ? 56 - 8 * i : 8 * i));
    Add(tail, padding + 8);
  }

 private:
  unsigned char pending_[64];
  size_t pendingSize_ = 0;
  uint64_t totalBytes_ = 0;
};
