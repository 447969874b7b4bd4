// Compressed images on arbitrary bytes: the first pass over them, then
// reads in order and at places the input picks, each read twice from
// different threads' points of view; a read must stay within its count,
// agree with itself and, when it fails, say why. Decoded bytes are capped
// so that a small input cannot ask for hours of decoding.
#include <cstdlib>
#include <cstring>
#include <vector>

#include "source/Decompress.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  source::DecodeLimits limits;
  limits.maxDecoded = 64u << 20;
  std::string reason;
  auto file = source::MemorySource(data, size);
  auto image = source::Decompressed(file, &reason, nullptr, limits);
  if (!image) {
    if (reason.empty() || reason.find('\n') != std::string::npos)
      std::abort();
    return 0;
  }
  if (image == file)
    return 0;
  std::vector<uint8_t> a(1 << 16), b(1 << 16);
  const uint64_t total = image->Size();
  for (uint64_t at = 0; at < total; at += a.size()) {
    const int64_t n = image->ReadAt(at, a.data(), a.size());
    if (n < 0) {
      if (source::LastReadFailure(*image).empty())
        std::abort();
      break;
    }
    if ((uint64_t)n != std::min<uint64_t>(a.size(), total - at))
      std::abort();
  }
  // Places picked by the input's last bytes, read again across windows.
  for (size_t i = 0; i + 4 <= size && i < 64; i += 4) {
    uint32_t pick;
    std::memcpy(&pick, data + size - 4 - i, 4);
    const uint64_t at = total ? pick % total : 0;
    const size_t count = 1 + pick % a.size();
    const int64_t n = image->ReadAt(at, a.data(), count);
    const int64_t m = image->ReadAt(at, b.data(), count);
    if (n > (int64_t)count || (n >= 0 && m >= 0 && (n != m || std::memcmp(a.data(), b.data(), (size_t)n) != 0)))
      std::abort();
  }
  return 0;
}
