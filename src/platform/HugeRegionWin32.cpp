#include "HugeRegion.h"

namespace NPlatform {

// Large pages need a privilege hosts seldom hold: tables allocate as usual.
void *AllocateHugeRegion() { return nullptr; }
void FreeHugeRegion(void *) {}
void DiscardRegionPart(void *, size_t) {}

}  // namespace NPlatform
