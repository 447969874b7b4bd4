// Control files and image trailers on arbitrary bytes (cue, CloneCD,
// Alcohol, Nero, DiscJuggler, cdrdao): byte 0 chooses the format, byte 1
// the size of the files it names. Each must be refused with a reason or
// give a layout that keeps its bounds.
#include <cstdio>
#include <cstdlib>

#include "support/ContainerDrive.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  const container_test::ContainerDrive d = container_test::DriveContainer(data, size);
  if (!d.faults.empty()) {
    std::fprintf(stderr, "%s\n", d.faults[0].c_str());
    std::abort();
  }
  return 0;
}
