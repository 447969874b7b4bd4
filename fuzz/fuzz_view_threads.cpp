// The disc view on arbitrary bytes from two threads at once: both ask for
// the trees on one Disc while neither is built yet, then walk and read
// them side by side, as the mount's threads do. Under ThreadSanitizer a
// race shows; under AddressSanitizer a tree freed or built twice does.
#include <cstdlib>
#include <memory>
#include <thread>

#include "disc/DiscView.h"
#include "support/DiscDrive.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  std::unique_ptr<disc::Disc> disc = disc::Disc::OpenMemory(data, size);
  if (!disc)
    return 0;
  disc_test::ViewDrive other;
  std::thread second([&] { other = disc_test::DriveView(*disc); });
  const disc_test::ViewDrive first = disc_test::DriveView(*disc);
  second.join();
  // One image, one answer, whichever thread built what.
  if (!first.faults.empty() || !other.faults.empty() || first.entries != other.entries)
    std::abort();
  return 0;
}
