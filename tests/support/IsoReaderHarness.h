// Runs the ISO reader on bytes held in memory.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "Iso/IsoReader.h"

namespace iso_test {

// A reader over the given bytes; Open is left to the test.
struct MemoryReader {
  std::vector<uint8_t> bytes;
  NArchive::NIso::CVolumeReader reader;

  explicit MemoryReader(std::vector<uint8_t> image);
  HRESULT Open();
};

// The integer a call throws, or -1 when it returns.
int ThrownBy(const std::function<void()> &call);

// Writes the bytes to a new file in a fresh temporary folder.
std::string WriteTempImage(const std::vector<uint8_t> &bytes, const std::string &tag);

}  // namespace iso_test
