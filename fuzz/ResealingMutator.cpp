// libFuzzer's own mutations, after which most inputs get every UDF tag
// (sparing tables, allocation extents and extended entries included)
// resealed: otherwise nearly every mutated UDF descriptor fails its
// checksum or CRC and the parsers behind the tag check are never reached.
// A quarter keep their broken tags for the tag check itself. Built
// without coverage instrumentation (CMakeLists.txt), so that the mutator's own
// branches do not count as the target's.
#include <cstddef>
#include <cstdint>

#include "support/UdfTagSeal.h"

extern "C" size_t LLVMFuzzerMutate(uint8_t *data, size_t size, size_t maxSize);

extern "C" size_t LLVMFuzzerCustomMutator(uint8_t *data, size_t size, size_t maxSize, unsigned int seed) {
  size = LLVMFuzzerMutate(data, size, maxSize);
  if (seed % 4 != 0)
    udf_seal::ResealAll(data, size);
  return size;
}
