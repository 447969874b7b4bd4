// zisofs files: the header and block pointer table decoded once, then any
// range of the uncompressed data inflated block by block. Pure and
// thread-safe: the decoded file is read-only and every read brings its own
// buffers, so many threads may read one file at once.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

#include "../common/ReadFailure.h"

namespace disc {

// Reads count bytes of the compressed file (its recorded bytes on the disc)
// at offset into out; false when it cannot. Called only inside the
// compressed size given to OpenZisofs; must be safe to call from several
// threads when the file is read from several.
typedef std::function<bool(uint64_t offset, void *out, size_t count)> ReadCompressedBytes;

struct ZisofsFile {
  uint64_t size = 0;       // uncompressed, from the file header
  unsigned blockLog2 = 0;  // 15 to 17
  uint64_t compressedSize = 0;
  std::vector<uint32_t> pointers;  // one per block and one for the end
};

// Decodes the header and the pointer table of a compressed file of
// compressedSize bytes. BadCompressedData when the magic, the block size or
// a pointer is wrong (pointers decreasing, inside the table, past the end,
// or a block longer than deflate can make one); ReadError when the callback
// fails. A Rock Ridge ZF entry names the same size and block size; callers
// serve size from here.
FailReason OpenZisofs(const ReadCompressedBytes &read, uint64_t compressedSize, ZisofsFile &out);

// Copies [offset, offset + count) of the uncompressed data into buffer,
// stopping at the size; *copied is the bytes copied. BadCompressedData when
// a block does not inflate to exactly its size, ReadError when the callback
// fails; the buffer's contents are then unspecified.
FailReason ReadZisofs(const ZisofsFile &file, const ReadCompressedBytes &read, uint64_t offset, void *buffer,
                      size_t count, size_t *copied);

}  // namespace disc
