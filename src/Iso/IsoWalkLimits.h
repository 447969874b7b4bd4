// What a walk of the directory hierarchy may still read: each extent once,
// and no more blocks than the image holds (plus a little slack).
#pragma once

#include <vector>

#include "../common/ReadFailure.h"
#include "IsoLayout.h"

namespace NArchive {
namespace NIso {

inline UInt64 BlocksOf(UInt64 bytes) { return (bytes + NLayout::kBlockSize - 1) / NLayout::kBlockSize; }

// The extents charged, in open addressing: a node set would scatter one
// allocation per directory through the heap that the walk's caller fills,
// and a million-entry tree pays a cache miss for each of them.
class CExtentSet {
  static constexpr UInt32 kEmpty = 0xFFFFFFFFu;
  std::vector<UInt32> _slots;
  size_t _count = 0;
  bool _hasEmptyValue = false;  // the one extent a slot cannot hold

  static size_t Slot(UInt32 extent, size_t mask) {
    return (size_t)(((UInt64)extent * 0x9E3779B97F4A7C15ull) >> 32) & mask;
  }
  void Grow() {
    std::vector<UInt32> old(_slots.empty() ? 64 : _slots.size() * 2, kEmpty);
    old.swap(_slots);
    const size_t mask = _slots.size() - 1;
    for (UInt32 extent : old)
      if (extent != kEmpty) {
        size_t i = Slot(extent, mask);
        while (_slots[i] != kEmpty)
          i = (i + 1) & mask;
        _slots[i] = extent;
      }
  }

 public:
  // False when it was there.
  bool Insert(UInt32 extent) {
    if (extent == kEmpty) {
      const bool added = !_hasEmptyValue;
      _hasEmptyValue = true;
      return added;
    }
    // At most half full, so every probe ends soon.
    if ((_count + 1) * 2 > _slots.size())
      Grow();
    const size_t mask = _slots.size() - 1;
    for (size_t i = Slot(extent, mask);; i = (i + 1) & mask) {
      if (_slots[i] == extent)
        return false;
      if (_slots[i] == kEmpty) {
        _slots[i] = extent;
        _count++;
        return true;
      }
    }
  }
};

class CWalkLimits {
  CExtentSet _extents;
  UInt64 _blocksLeft;

 public:
  explicit CWalkLimits(UInt64 blocks) : _blocksLeft(blocks) {}

  // onPath(extent): whether a directory being walked holds that extent,
  // which tells a loop from two records sharing one directory.
  template <class TOnPath>
  [[nodiscard]] FailReason Charge(UInt32 extent, UInt32 length, TOnPath onPath) {
    if (length == 0)
      return FailReason::None;
    const UInt64 blocks = BlocksOf(length);
    if (blocks > _blocksLeft)
      return FailReason::DirectoryBudget;
    if (!_extents.Insert(extent))
      return onPath(extent) ? FailReason::DirectoryLoop : FailReason::SharedExtent;
    _blocksLeft -= blocks;
    return FailReason::None;
  }
};

}  // namespace NIso
}  // namespace NArchive
