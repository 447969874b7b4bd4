// The bytes of every file identifier, side by side in blocks that never
// move: each directory entry keeps a pointer and a length instead of an
// allocation of its own.
#pragma once

#include <cstddef>

#include "../common/OwnedBuffer.h"
#include "../common/ResultCodes.h"
#include "../common/Vectors.h"

namespace NArchive {
namespace NUdf {

class CNameStore {
 public:
  static const size_t kBlockSize = (size_t)1 << 16;

  CNameStore() = default;
  CNameStore(const CNameStore &) = delete;
  CNameStore &operator=(const CNameStore &) = delete;

  // A copy of the bytes, kept until Clear; size is at most kBlockSize.
  const Byte *Add(const Byte *p, size_t size);
  void Clear();
  // For a caller done with some names before the rest: the blocks in the
  // order filled, and freeing one, whose names must not be used again.
  unsigned NumBlocks() const { return _blocks.Size(); }
  bool Holds(unsigned block, const Byte *p) const {
    const CByteBuffer &b = _blocks[block];
    return b.Size() != 0 && p >= b.Data() && p < b.Data() + b.Size();
  }
  void ReleaseBlock(unsigned block) { _blocks[block].Free(); }

 private:
  CObjectVector<CByteBuffer> _blocks;
  size_t _used = kBlockSize;  // in the last block
};

}  // namespace NUdf
}  // namespace NArchive
