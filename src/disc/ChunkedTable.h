// A table that grows in fixed chunks: nothing is moved or copied as it
// grows, so a tree of a million entries never holds two copies of its
// table, and what it holds is what it uses, less one chunk. The chunks come
// from an arena the owner shares among its tables.
#pragma once

#include <cstddef>
#include <new>
#include <vector>

#include "../common/ChunkArena.h"

namespace disc {

template <class T, unsigned ChunkLog>
class ChunkedTable {
  static const size_t kChunk = (size_t)1 << ChunkLog;
  NCommon::ChunkArena &_arena;
  std::vector<T *> _chunks;
  size_t _size = 0;

  void DropChunk() {
    T *const chunk = _chunks.back();
    for (size_t i = 0; i < kChunk; i++)
      chunk[i].~T();
    _chunks.pop_back();
    _arena.Release(chunk, kChunk * sizeof(T));
  }

 public:
  explicit ChunkedTable(NCommon::ChunkArena &arena) : _arena(arena) {}
  ChunkedTable(const ChunkedTable &) = delete;
  ChunkedTable &operator=(const ChunkedTable &) = delete;
  ~ChunkedTable() {
    while (!_chunks.empty())
      DropChunk();
  }

  size_t size() const { return _size; }
  bool empty() const { return _size == 0; }
  T &operator[](size_t i) { return _chunks[i >> ChunkLog][i & (kChunk - 1)]; }
  const T &operator[](size_t i) const { return _chunks[i >> ChunkLog][i & (kChunk - 1)]; }
  T &back() { return (*this)[_size - 1]; }
  // A new element, as T() makes it.
  T &emplace_back() {
    if (_size == _chunks.size() * kChunk) {
      NCommon::ReserveOneMore(_chunks);
      T *const chunk = static_cast<T *>(_arena.Allocate(kChunk * sizeof(T)));
      // The tables hold plain records, whose T() does not throw.
      for (size_t i = 0; i < kChunk; i++)
        new (&chunk[i]) T();
      _chunks.push_back(chunk);
    }
    return (*this)[_size++];
  }
  T &push_back(T value) { return emplace_back() = std::move(value); }
  // Drops the elements from n on; the chunks past them go.
  void truncate(size_t n) {
    if (n >= _size)
      return;
    for (size_t i = n; i < _size; i++)
      (*this)[i] = T();
    _size = n;
    while (_chunks.size() > ((n + kChunk - 1) >> ChunkLog))
      DropChunk();
  }
};

}  // namespace disc
