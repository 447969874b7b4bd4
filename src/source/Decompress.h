// Compressed images (CSO, ZSO, gzip, xz, zstd, bzip2) served by position
// as the bytes they hold, through an index built on the first pass.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "ImageSource.h"

namespace source {

// Told how far the first pass over a compressed file has come, in bytes
// of the compressed file.
using PassProgress = std::function<void(uint64_t done, uint64_t total)>;

struct DecodeLimits {
  // Decoded bytes beyond this are refused: more than any disc holds.
  uint64_t maxDecoded = 1ull << 40;
};

// The bytes file holds: file itself when it is not compressed; null with
// *reason when it is compressed and cannot be read.
std::shared_ptr<const ImageSource> Decompressed(std::shared_ptr<const ImageSource> file, std::string *reason,
                                                const PassProgress &progress = nullptr,
                                                const DecodeLimits &limits = DecodeLimits());

// Why the calling thread's last failed read of image failed, when image
// is a decompressed source that failed it; empty otherwise.
std::string LastReadFailure(const ImageSource &image);

}  // namespace source
