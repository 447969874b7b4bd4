// A table that grows in fixed chunks: nothing is moved or copied as it
// grows, so a tree of a million entries never holds two copies of its
// table, and what it holds is what it uses, less one chunk.
#pragma once

#include <cstddef>
#include <memory>
#include <vector>

namespace disc {

template <class T, unsigned ChunkLog>
class ChunkedTable {
  static const size_t kChunk = (size_t)1 << ChunkLog;
  std::vector<std::unique_ptr<T[]>> _chunks;
  size_t _size = 0;

 public:
  size_t size() const { return _size; }
  bool empty() const { return _size == 0; }
  T &operator[](size_t i) { return _chunks[i >> ChunkLog][i & (kChunk - 1)]; }
  const T &operator[](size_t i) const { return _chunks[i >> ChunkLog][i & (kChunk - 1)]; }
  T &back() { return (*this)[_size - 1]; }
  // A new element, as T() makes it.
  T &emplace_back() {
    if (_size == _chunks.size() * kChunk)
      _chunks.emplace_back(new T[kChunk]);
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
    _chunks.resize((n + kChunk - 1) >> ChunkLog);
  }
};

}  // namespace disc
