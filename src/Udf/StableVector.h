// A growable array whose objects never move, as CObjectVector's, but made
// in blocks of many objects, so that no object costs an allocation of its
// own and neighbours lie side by side. The blocks of a large vector come
// from huge-page regions (ChunkArena.h).
#pragma once

#include <new>

#include "../common/ChunkArena.h"
#include "../common/MyVector.h"

namespace NArchive {
namespace NUdf {

template <class T>
class CStableVector {
  static const unsigned kBlockLog = 8;
  static const unsigned kBlockSize = 1u << kBlockLog;

  NCommon::ChunkArena _arena;
  CRecordVector<T *> _blocks;
  unsigned _size = 0;

  T *NewBlock() {
    T *const block = static_cast<T *>(_arena.Allocate(kBlockSize * sizeof(T)));
    unsigned made = 0;
    try {
      for (; made < kBlockSize; made++)
        new (&block[made]) T();
    } catch (...) {
      DestroyBlock(block, made);
      throw;
    }
    return block;
  }
  void DestroyBlock(T *block, unsigned count) {
    for (unsigned i = 0; i < count; i++)
      block[i].~T();
    _arena.Release(block, kBlockSize * sizeof(T));
  }

 public:
  CStableVector() = default;
  CStableVector(const CStableVector &) = delete;
  CStableVector &operator=(const CStableVector &) = delete;
  ~CStableVector() { Clear(); }

  unsigned Size() const { return _size; }
  bool IsEmpty() const { return _size == 0; }

  // A default-made object at the end.
  T &AddNew() {
    if (_size == _blocks.Size() * kBlockSize) {
      T *block = NewBlock();
      try {
        _blocks.Add(block);
      } catch (...) {
        DestroyBlock(block, kBlockSize);
        throw;
      }
    }
    T &item = (*this)[_size];
    _size++;
    return item;
  }
  void Clear() {
    for (T *block : _blocks)
      if (block)
        DestroyBlock(block, kBlockSize);
    _blocks.ClearAndFree();
    _arena.Clear();
    _size = 0;
  }

  // For a caller that is done with the objects of some blocks before the
  // rest: the block of object i, and freeing one, whose objects must not be
  // used again.
  static unsigned BlockOf(unsigned i) { return i >> kBlockLog; }
  unsigned NumBlocks() const { return _blocks.Size(); }
  void ReleaseBlock(unsigned block) {
    if (_blocks[block])
      DestroyBlock(_blocks[block], kBlockSize);
    _blocks[block] = nullptr;
  }

  T &operator[](unsigned i) { return _blocks[i >> kBlockLog][i & (kBlockSize - 1)]; }
  const T &operator[](unsigned i) const { return _blocks[i >> kBlockLog][i & (kBlockSize - 1)]; }
  T &Back() { return (*this)[_size - 1]; }
  const T &Back() const { return (*this)[_size - 1]; }
};

}  // namespace NUdf
}  // namespace NArchive
