/*
 * Builds the file in one growing vector: header fields and a zeroed index first, then each block
 * at an aligned position, its index entry filled in just before it is appended. A block whose
 * packed form is empty or too long goes in as plain bytes. One last entry marks the end of the
 * data.
 */
#include "CsoBuilder.h"

#include <zlib.h>

#include <algorithm>
#include <cstring>

#include "source/CompressedLayout.h"

#ifdef DVD_HAVE_LZ4
#include <lz4.h>
#endif

namespace cso_test {

namespace {

namespace L = source::layout::cso;

void PutLe(std::vector<uint8_t> &out, size_t at, uint64_t value, int bytes) {
  for (int i = 0; i < bytes; i++)
    out[at + i] = (uint8_t)(value >> (8 * i));
}

std::vector<uint8_t> Deflate(const uint8_t *data, size_t size) {
  z_stream z{};
  // Window bits of -15 give raw deflate, with no zlib header or checksum.
  deflateInit2(&z, 9, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY);
  std::vector<uint8_t> out(deflateBound(&z, (uLong)size));
  z.next_in = const_cast<uint8_t *>(data);
  z.avail_in = (uInt)size;
  z.next_out = out.data();
  z.avail_out = (uInt)out.size();
  deflate(&z, Z_FINISH);
  out.resize(z.total_out);
  deflateEnd(&z);
  return out;
}

// Empty where LZ4 is not built in: the block is stored then.
std::vector<uint8_t> Lz4(const uint8_t *data, size_t size) {
#ifdef DVD_HAVE_LZ4
  std::vector<uint8_t> out((size_t)LZ4_compressBound((int)size));
  // LZ4_compress_default returns 0 when it fails, which leaves out empty and so has the block
  // stored.
  out.resize((size_t)LZ4_compress_default((const char *)data, (char *)out.data(), (int)size, (int)out.size()));
  return out;
#else
  (void)data;
  (void)size;
  return {};
#endif
}

}  // namespace

std::vector<uint8_t> BuildCso(const std::vector<uint8_t> &plain, const Options &o) {
  // Rounds up: 5000 bytes in blocks of 2048 make 3, the last of 904 bytes.
  const size_t blocks = (plain.size() + o.block - 1) / o.block;
  std::vector<uint8_t> out(L::kIndexStart + L::kIndexEntry * (blocks + 1));
  std::memcpy(out.data(), o.kind == Kind::Zso ? L::kMagicZso : L::kMagicCso, 4);
  PutLe(out, L::kHeaderSize, L::kHeaderLength, 4);
  PutLe(out, L::kTotalBytes, plain.size(), 8);
  PutLe(out, L::kBlockSize, o.block, 4);
  out[L::kVersion] = o.kind == Kind::CsoV2 ? 2 : 1;
  out[L::kIndexShift] = (uint8_t)o.shift;
  const size_t align = (size_t)1 << o.shift;
  // The index drops the low shift bits, so a block must start on a multiple of align: with shift
  // 2, size 4097 grows to 4100, written as 1025.
  auto pad = [&] { out.resize((out.size() + align - 1) / align * align); };
  for (size_t i = 0; i < blocks; i++) {
    pad();
    const uint8_t *data = plain.data() + i * o.block;
    const size_t size = std::min<size_t>(o.block, plain.size() - i * o.block);
    const bool lz4 = o.kind == Kind::Zso || (o.kind == Kind::CsoV2 && i % 2 == 1);
    std::vector<uint8_t> packed = lz4 ? Lz4(data, size) : Deflate(data, size);
    // Bit 31 marks a stored block in v1 and ZSO, an LZ4 one in v2, where
    // a block as long as its data is stored.
    uint32_t flag = 0;
    // The span between two index entries includes padding: with shift 2, 2045 packed bytes span
    // 2048, the same as a full stored block, so v2 must compare the padded size.
    const size_t padded = (packed.size() + align - 1) / align * align;
    if (packed.empty() || (o.kind == Kind::CsoV2 ? padded : packed.size()) >= size) {
      packed.assign(data, data + size);
      flag = o.kind == Kind::CsoV2 ? 0 : L::kPlainBit;
    } else if (o.kind == Kind::CsoV2 && lz4) {
      flag = L::kPlainBit;
    }
    PutLe(out, L::kIndexStart + L::kIndexEntry * i, (out.size() >> o.shift) | flag, 4);
    out.insert(out.end(), packed.begin(), packed.end());
  }
  pad();
  PutLe(out, L::kIndexStart + L::kIndexEntry * blocks, out.size() >> o.shift, 4);
  return out;
}

}  // namespace cso_test
