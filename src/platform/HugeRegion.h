// Regions of memory for large tables that grow, which the system may back
// with huge pages: a table of a million entries then costs a few hundred
// page faults instead of tens of thousands.
#pragma once

#include <cstddef>

namespace NPlatform {

const size_t kHugeRegionSize = (size_t)2 << 20;

// kHugeRegionSize bytes of zeros aligned to kHugeRegionSize, or null where
// the system gives none (the caller then allocates as usual).
void *AllocateHugeRegion();
void FreeHugeRegion(void *region);
// Gives back the whole pages of [p, p + size), a part of a region that is
// no longer used, while the rest of the region stays.
void DiscardRegionPart(void *p, size_t size);

}  // namespace NPlatform
