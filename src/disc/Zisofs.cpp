/*
 * Opening checks the header and the whole pointer table, and reading then turns an offset into a
 * block number, inflates that block into a scratch buffer and copies out the wanted part.
 * ReadZisofs relies on the checks OpenZisofs made: pointers that never decrease and a bounded
 * distance between neighbours keep its subtraction and its allocation in range. No inflated block
 * is kept between calls, so even a one-byte read inflates its whole block, unless that block is
 * stored as zeros.
 */
#include "Zisofs.h"

#include <zlib.h>

#include <cstring>
#include <new>

#include "../common/ByteOrder.h"
#include "ZisofsLayout.h"

namespace disc {

using namespace zisofs;

namespace {

// Rounds up, so a short last block counts: 32769 bytes at log2 15 give 2 blocks, and 0 bytes give
// 0.
uint64_t BlockCount(uint64_t size, unsigned log2) { return (size + ((uint64_t)1 << log2) - 1) >> log2; }

// Inflates one block's zlib stream into out, which holds room bytes, one
// more than the block may take, so that a block inflating too far shows.
// It must come out exactly expected bytes long.
FailReason Inflate(const std::vector<Byte> &in, Byte *out, size_t room, size_t expected) {
  z_stream zs;
  // Null allocator fields make zlib use its own default allocation functions.
  std::memset(&zs, 0, sizeof zs);
  if (inflateInit(&zs) != Z_OK)
    return FailReason::OutOfMemory;
  zs.next_in = const_cast<Byte *>(in.data());
  zs.avail_in = (uInt)in.size();
  zs.next_out = out;
  zs.avail_out = (uInt)room;
  // All input and output space is given at once, so a single call either reaches the stream's end
  // or fails; a truncated stream does not return Z_STREAM_END.
  const int r = inflate(&zs, Z_FINISH);
  const size_t produced = room - zs.avail_out;
  inflateEnd(&zs);
  return r == Z_STREAM_END && produced == expected ? FailReason::None : FailReason::BadCompressedData;
}

}  // namespace

FailReason OpenZisofs(const ReadCompressedBytes &read, uint64_t compressedSize, ZisofsFile &out) {
  // The size stays 0 until every check has passed, so after a failure ReadZisofs copies nothing,
  // even if some pointers were filled in.
  out = ZisofsFile();
  Byte header[kHeaderSize];
  if (compressedSize < kHeaderSize)
    return FailReason::BadCompressedData;
  if (!read(0, header, kHeaderSize))
    return FailReason::ReadError;
  if (std::memcmp(header + kMagic, kMagicBytes, sizeof kMagicBytes) != 0)
    return FailReason::BadCompressedData;
  const uint64_t size = GetLe32(header + kUncompressedSize);
  const unsigned log2 = header[kBlockSizeLog2];
  const uint64_t tableStart = (uint64_t)header[kHeaderSizeUnits] * 4;
  if (log2 < kMinBlockSizeLog2 || log2 > kMaxBlockSizeLog2 || tableStart < kHeaderSize)
    return FailReason::BadCompressedData;
  // 100000 bytes at log2 15 make 4 blocks and 5 entries, a 20-byte table. The size has 32 bits and
  // log2 is at least 15, so there are at most 131073 entries and the sums below cannot overflow.
  const uint64_t entries = BlockCount(size, log2) + 1;
  // The table lies inside the file before anything is allocated for it.
  const uint64_t tableEnd = tableStart + entries * kPointerSize;
  if (tableEnd > compressedSize)
    return FailReason::BadCompressedData;
  std::vector<Byte> table;
  try {
    table.resize((size_t)(entries * kPointerSize));
    out.pointers.resize((size_t)entries);
  } catch (const std::bad_alloc &) {
    return FailReason::OutOfMemory;
  }
  if (!read(tableStart, table.data(), table.size()))
    return FailReason::ReadError;
  // This limit also caps the compressed buffer that ReadZisofs allocates for a block.
  const uint64_t longestBlock = compressBound((uLong)1 << log2);
  for (size_t i = 0; i < out.pointers.size(); i++) {
    const uint32_t p = GetLe32(&table[i * kPointerSize]);
    out.pointers[i] = p;
    if (p < tableEnd || p > compressedSize)
      return FailReason::BadCompressedData;
    // The order test comes first because the unsigned difference would wrap for a decreasing
    // pointer.
    if (i > 0 && (p < out.pointers[i - 1] || p - out.pointers[i - 1] > longestBlock))
      return FailReason::BadCompressedData;
  }
  out.size = size;
  out.blockLog2 = log2;
  out.compressedSize = compressedSize;
  return FailReason::None;
}

FailReason ReadZisofs(const ZisofsFile &file, const ReadCompressedBytes &read, uint64_t offset, void *buffer,
                      size_t count, size_t *copied) {
  *copied = 0;
  // A read at or past the end succeeds with nothing copied; returning here also keeps the
  // subtraction below from wrapping.
  if (offset >= file.size || count == 0)
    return FailReason::None;
  if (count > file.size - offset)
    count = (size_t)(file.size - offset);
  const uint64_t blockSize = (uint64_t)1 << file.blockLog2;
  Byte *dest = static_cast<Byte *>(buffer);
  std::vector<Byte> compressed, plain;
  try {
    plain.resize((size_t)blockSize + 1);
    while (*copied < count) {
      const uint64_t at = offset + *copied;
      const uint64_t block = at >> file.blockLog2;
      // A file opened with OpenZisofs has a pointer pair for every block
      // below its size.
      if (block + 1 >= file.pointers.size())
        return FailReason::BadCompressedData;
      // With 100000 bytes at log2 15, offset 40000 falls in block 1, which starts at 32768, so
      // copying begins 7232 bytes into it. Block 3 starts at 98304 and holds only 1696 bytes.
      const uint64_t blockStart = block << file.blockLog2;
      const size_t blockBytes = (size_t)(file.size - blockStart < blockSize ? file.size - blockStart : blockSize);
      const uint32_t from = file.pointers[block], to = file.pointers[block + 1];
      if (from == to) {
        // The scratch buffer may still hold the previous block, so the zeros must be written.
        std::memset(plain.data(), 0, blockBytes);
      } else {
        compressed.resize(to - from);
        if (!read(from, compressed.data(), compressed.size()))
          return FailReason::ReadError;
        const FailReason r = Inflate(compressed, plain.data(), plain.size(), blockBytes);
        if (r != FailReason::None)
          return r;
      }
      const size_t within = (size_t)(at - blockStart);
      // Never 0, since the position lies below the file's size; each pass therefore advances.
      size_t take = blockBytes - within;
      if (take > count - *copied)
        take = count - *copied;
      std::memcpy(dest + *copied, plain.data() + within, take);
      *copied += take;
    }
  } catch (const std::bad_alloc &) {
    return FailReason::OutOfMemory;
  }
  return FailReason::None;
}

}  // namespace disc
