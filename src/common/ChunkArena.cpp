#include "ChunkArena.h"

#include <new>

#include "../platform/HugeRegion.h"

namespace NCommon {

namespace {

// Chunks start on cache lines, as allocations of their size would.
const size_t kAlign = 64;

}  // namespace

void *ChunkArena::AllocateSmall(size_t size) {
  ReserveOneMore(_small);
  void *const p = ::operator new(size);
  _small.push_back(p);
  _smallTaken += size;
  return p;
}

void *ChunkArena::Allocate(size_t size) {
  const size_t rounded = (size + kAlign - 1) & ~(kAlign - 1);
  // A chunk of more than a quarter region would leave too much unused.
  if (_noRegions || _smallTaken < _smallBudget || rounded < size || rounded > NPlatform::kHugeRegionSize / 4)
    return AllocateSmall(size);
  if (rounded > _left) {
    ReserveOneMore(_regions);
    char *const base = static_cast<char *>(NPlatform::AllocateHugeRegion());
    if (!base) {
      _noRegions = true;
      return AllocateSmall(size);
    }
    _regions.push_back(Region{base, 0});
    _at = base;
    _left = NPlatform::kHugeRegionSize;
  }
  void *const p = _at;
  _at += rounded;
  _left -= rounded;
  _regions.back().live++;
  return p;
}

void ChunkArena::Release(void *chunk, size_t size) {
  if (!chunk)
    return;
  char *const c = static_cast<char *>(chunk);
  for (size_t i = _regions.size(); i-- > 0;) {
    Region &r = _regions[i];
    if (c < r.base || c >= r.base + NPlatform::kHugeRegionSize)
      continue;
    if (--r.live == 0) {
      // The last region is the one chunks are cut from.
      if (i + 1 == _regions.size()) {
        _at = nullptr;
        _left = 0;
      }
      NPlatform::FreeHugeRegion(r.base);
      _regions.erase(_regions.begin() + (std::ptrdiff_t)i);
    } else {
      NPlatform::DiscardRegionPart(chunk, size);
    }
    return;
  }
  // Tables give back their last chunks, or their first ones in order.
  for (size_t i = _small.size(); i-- > 0;)
    if (_small[i] == chunk) {
      ::operator delete(chunk);
      _small.erase(_small.begin() + (std::ptrdiff_t)i);
      return;
    }
}

void ChunkArena::Clear() {
  for (void *p : _small)
    ::operator delete(p);
  for (const Region &r : _regions)
    NPlatform::FreeHugeRegion(r.base);
  _small.clear();
  _small.shrink_to_fit();
  _regions.clear();
  _regions.shrink_to_fit();
  _smallTaken = 0;
  _noRegions = false;
  _at = nullptr;
  _left = 0;
}

}  // namespace NCommon
