// A control file on arbitrary bytes, as the fuzz target, the seed replay
// and the mutation sweep give it: byte 0 chooses the format, byte 1 the
// size of every file it names (in 64 KiB), the rest is the control file
// (for Nero and DiscJuggler the image with its trailer). A refusal must
// give a one-line reason; a layout opened must keep its own bounds.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "ContainerBuilders.h"
#include "source/ContainerOpen.h"

namespace container_test {

struct ContainerDrive {
  source::ContainerResult result = source::ContainerResult::NotContainer;
  std::string reason;
  source::DiscLayout layout;
  std::vector<std::string> faults;
};

ContainerDrive DriveContainer(const uint8_t *data, size_t size);

}  // namespace container_test
