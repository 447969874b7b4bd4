// Drives the disc view over an image as the fuzz target, the replay test
// and the mutation sweep do: every tree asked for, every entry walked and
// looked up again by its path, a little of every file and boot image read.
// What the view says of itself must hold together; each break is a fault.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "disc/DiscView.h"

namespace disc_test {

struct ViewDrive {
  bool opened = false;
  uint64_t entries = 0;  // over every served tree
  std::vector<std::string> faults;
};

ViewDrive DriveView(const disc::Disc &disc);
ViewDrive DriveViewBytes(const uint8_t *data, size_t size);
ViewDrive DriveViewFile(const std::string &path);

}  // namespace disc_test
