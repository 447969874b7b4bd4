// What the trees of one image may take in memory, together: a share of the
// image's size, as the walks that read them may read no more directory
// data than the image holds. Sharing (directories reached on many paths,
// records that name one continuation area) can make a tree far larger
// than its bytes on the disc; the tree that would pass the share is
// refused, with its reason, instead of growing the process without bound.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>

namespace disc {

class TreeMemory {
 public:
  // With the readers' models and the process's own, the trees then stay
  // within 64 MiB + 8 x the image's size.
  static uint64_t ShareOf(uint64_t imageSize) {
    const uint64_t kFloor = (uint64_t)24 << 20;
    return imageSize > (UINT64_MAX - kFloor) / 6 ? UINT64_MAX : kFloor + 6 * imageSize;
  }

  explicit TreeMemory(uint64_t bytes) : _left(bytes) {}
  TreeMemory(const TreeMemory &) = delete;
  TreeMemory &operator=(const TreeMemory &) = delete;

  // False, taking nothing, when fewer bytes are left. Trees are built on
  // several threads at once.
  bool Take(uint64_t bytes) {
    uint64_t left = _left.load(std::memory_order_relaxed);
    do {
      if (bytes > left)
        return false;
    } while (!_left.compare_exchange_weak(left, left - bytes, std::memory_order_relaxed));
    return true;
  }
  void Give(uint64_t bytes) { _left.fetch_add(bytes, std::memory_order_relaxed); }

 private:
  std::atomic<uint64_t> _left;
};

}  // namespace disc
