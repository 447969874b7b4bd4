// What a walk of the directory hierarchy may still read: each extent once,
// and no more blocks than the image holds (plus a little slack).
#pragma once

#include <unordered_set>

#include "IsoFailure.h"
#include "IsoLayout.h"

namespace NArchive {
namespace NIso {

inline UInt64 BlocksOf(UInt64 bytes) { return (bytes + NLayout::kBlockSize - 1) / NLayout::kBlockSize; }

class CWalkLimits {
  std::unordered_set<UInt32> _extents;
  UInt64 _blocksLeft;

 public:
  explicit CWalkLimits(UInt64 blocks) : _blocksLeft(blocks) {}

  // onPath(extent): whether a directory being walked holds that extent,
  // which tells a loop from two records sharing one directory.
  template <class TOnPath>
  void Charge(UInt32 extent, UInt32 length, TOnPath onPath) {
    if (length == 0)
      return;
    const UInt64 blocks = BlocksOf(length);
    if (blocks > _blocksLeft)
      Fail(FailReason::DirectoryBudget);
    if (!_extents.insert(extent).second)
      Fail(onPath(extent) ? FailReason::DirectoryLoop : FailReason::SharedExtent);
    _blocksLeft -= blocks;
  }
};

}  // namespace NIso
}  // namespace NArchive
