// A growable array whose objects never move, as CObjectVector's, but made
// in blocks of many objects, so that no object costs an allocation of its
// own and neighbours lie side by side.
#pragma once

#include "../common/Vectors.h"

namespace NArchive {
namespace NUdf {

template <class T>
class CStableVector {
  static const unsigned kBlockLog = 8;
  static const unsigned kBlockSize = 1u << kBlockLog;

  CRecordVector<T *> _blocks;
  unsigned _size = 0;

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
      T *block = new T[kBlockSize];
      try {
        _blocks.Add(block);
      } catch (...) {
        delete[] block;
        throw;
      }
    }
    T &item = (*this)[_size];
    _size++;
    return item;
  }
  void Clear() {
    for (T *block : _blocks)
      delete[] block;
    _blocks.ClearAndFree();
    _size = 0;
  }

  // For a caller that is done with the objects of some blocks before the
  // rest: the block of object i, and freeing one, whose objects must not be
  // used again.
  static unsigned BlockOf(unsigned i) { return i >> kBlockLog; }
  unsigned NumBlocks() const { return _blocks.Size(); }
  void ReleaseBlock(unsigned block) {
    delete[] _blocks[block];
    _blocks[block] = nullptr;
  }

  T &operator[](unsigned i) { return _blocks[i >> kBlockLog][i & (kBlockSize - 1)]; }
  const T &operator[](unsigned i) const { return _blocks[i >> kBlockLog][i & (kBlockSize - 1)]; }
  T &Back() { return (*this)[_size - 1]; }
  const T &Back() const { return (*this)[_size - 1]; }
};

}  // namespace NUdf
}  // namespace NArchive
