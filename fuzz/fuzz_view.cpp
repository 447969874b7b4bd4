// The disc view on arbitrary bytes, from memory: every tree opened and
// walked, every entry looked up by its path, a little of every file and
// boot image read. Mutated UDF tags are mostly resealed.
#include <cstdlib>

#include "support/DiscDrive.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  if (!disc_test::DriveViewBytes(data, size).faults.empty())
    std::abort();
  return 0;
}
