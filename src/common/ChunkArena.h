// Where the chunks of a growing table (or of several tables of one owner)
// come from. The first few megabytes are allocated as usual, so a small
// tree costs no more than before; past that, chunks are cut from huge-page
// regions, which fault in a whole region at a time. Resident memory counts
// a touched huge page whole, so at most one region's tail is held unused.
#pragma once

#include <cstddef>
#include <vector>

namespace NCommon {

// Room for one more element, made before what it will hold is allocated,
// so that a failed push leaks nothing; growing as push_back would.
template <class Vector>
void ReserveOneMore(Vector &v) {
  if (v.size() == v.capacity())
    v.reserve(v.size() * 2 + 8);
}

class ChunkArena {
 public:
  // Bytes taken as usual before regions are used: enough that the one
  // region's tail left unused is little beside what the table holds.
  static const size_t kDefaultSmallBytes = (size_t)16 << 20;

  explicit ChunkArena(size_t smallBytes = kDefaultSmallBytes) : _smallBudget(smallBytes) {}
  ChunkArena(const ChunkArena &) = delete;
  ChunkArena &operator=(const ChunkArena &) = delete;
  ~ChunkArena() { Clear(); }

  // size bytes, aligned for any object, kept until released or Clear.
  // Throws std::bad_alloc.
  void *Allocate(size_t size);
  // A chunk Allocate gave, size bytes long; its pages go back at once, and
  // a region once all its chunks have.
  void Release(void *chunk, size_t size);
  // Every chunk goes back; the arena starts over as new.
  void Clear();

  // How many regions are held (for tests).
  size_t Regions() const { return _regions.size(); }

 private:
  struct Region {
    char *base;
    size_t live;  // chunks not released
  };
  size_t _smallBudget;
  size_t _smallTaken = 0;
  bool _noRegions = false;  // the system gave none: as usual from then on
  std::vector<void *> _small;
  std::vector<Region> _regions;
  char *_at = nullptr;  // in the last region
  size_t _left = 0;

  void *AllocateSmall(size_t size);
};

}  // namespace NCommon
