// A directory record's identifier bytes, and the store that holds those of
// a whole tree.
#pragma once

#include <algorithm>
#include <cstring>

#include "../common/ChunkArena.h"
#include "../common/ResultCodes.h"

namespace NArchive {
namespace NIso {

// The bytes of a tree's identifiers in blocks that never move: one
// allocation for many records rather than one for each.
class CFileIdStore {
  NCommon::ChunkArena _blocks;
  Byte *_block = nullptr;
  size_t _blockSize = 0, _used = 0;

 public:
  // A copy of size bytes (at most an identifier's 255), kept until Clear.
  const Byte *Keep(const Byte *data, size_t size) {
    if (size == 0)
      return nullptr;
    if (_blockSize - _used < size) {
      // Small images take little; big ones a block per thousand records.
      const size_t next = _blockSize ? std::min<size_t>(_blockSize * 2, (size_t)1 << 16) : (size_t)1 << 12;
      _block = static_cast<Byte *>(_blocks.Allocate(next));
      _blockSize = next;
      _used = 0;
    }
    Byte *const p = _block + _used;
    std::memcpy(p, data, size);
    _used += size;
    return p;
  }
  void Clear() {
    _blocks.Clear();
    _block = nullptr;
    _blockSize = _used = 0;
  }
};

// A record's identifier: bytes a CFileIdStore holds for the tree the
// record is in, or a copy of its own. Copies always own their bytes, so a
// record copied out of a tree outlives it.
class CFileId {
  const Byte *_data = nullptr;
  UInt32 _size = 0;
  bool _owned = false;

  void Release() {
    if (_owned)
      delete[] _data;
    _data = nullptr;
    _size = 0;
    _owned = false;
  }

 public:
  CFileId() = default;
  CFileId(const CFileId &other) { CopyFrom(other._data, other._size); }
  CFileId &operator=(const CFileId &other) {
    if (this != &other)
      CopyFrom(other._data, other._size);
    return *this;
  }
  ~CFileId() { Release(); }

  void CopyFrom(const Byte *data, size_t size) {
    Byte *const copy = size ? new Byte[size] : nullptr;
    if (size)
      std::memcpy(copy, data, size);
    Release();
    _data = copy;
    _size = (UInt32)size;
    _owned = size != 0;
  }
  // size bytes that the store keeps as long as this is used.
  void Share(const Byte *data, size_t size) {
    Release();
    _data = data;
    _size = (UInt32)size;
  }
  size_t Size() const { return _size; }
  operator const Byte *() const { return _data; }
};

}  // namespace NIso
}  // namespace NArchive
