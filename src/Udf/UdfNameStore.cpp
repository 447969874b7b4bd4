#include "UdfNameStore.h"

#include <cstring>

namespace NArchive {
namespace NUdf {

const Byte *CNameStore::Add(const Byte *p, size_t size) {
  if (size == 0)
    return nullptr;
  if (kBlockSize - _used < size) {
    // Full until allocated: a block that failed to come is never written.
    _used = kBlockSize;
    _blocks.AddNew().Alloc(kBlockSize);
    _used = 0;
  }
  Byte *copy = _blocks.Back() + _used;
  std::memcpy(copy, p, size);
  _used += size;
  return copy;
}

void CNameStore::Clear() {
  _blocks.Clear();
  _used = kBlockSize;
}

}  // namespace NUdf
}  // namespace NArchive
