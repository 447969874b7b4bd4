#include <stdint.h>
#include <sys/mman.h>
#include <unistd.h>

#include "HugeRegion.h"

namespace NPlatform {

void *AllocateHugeRegion() {
  // Twice the size, so that an aligned region lies inside; the rest goes back.
  const size_t span = 2 * kHugeRegionSize;
  void *const mapped = mmap(nullptr, span, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (mapped == MAP_FAILED)
    return nullptr;
  const uintptr_t start = (uintptr_t)mapped;
  const uintptr_t aligned = (start + kHugeRegionSize - 1) & ~(uintptr_t)(kHugeRegionSize - 1);
  if (aligned > start)
    munmap(mapped, aligned - start);
  const uintptr_t end = aligned + kHugeRegionSize;
  if (start + span > end)
    munmap(reinterpret_cast<void *>(end), start + span - end);
  void *const region = reinterpret_cast<void *>(aligned);
#ifdef MADV_HUGEPAGE
  // Where huge pages are given only on request; refused, small pages serve.
  madvise(region, kHugeRegionSize, MADV_HUGEPAGE);
#endif
  return region;
}

void FreeHugeRegion(void *region) {
  if (region)
    munmap(region, kHugeRegionSize);
}

void DiscardRegionPart(void *p, size_t size) {
  const uintptr_t page = (uintptr_t)sysconf(_SC_PAGESIZE);
  // Only pages wholly inside: the neighbours may be another chunk's.
  const uintptr_t begin = ((uintptr_t)p + page - 1) & ~(page - 1);
  const uintptr_t end = ((uintptr_t)p + size) & ~(page - 1);
  if (end > begin)
    madvise(reinterpret_cast<void *>(begin), end - begin, MADV_DONTNEED);
}

}  // namespace NPlatform
