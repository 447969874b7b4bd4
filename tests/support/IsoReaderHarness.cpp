#include "IsoReaderHarness.h"

#include "IsoImageBuilder.h"
#include "TestPaths.h"
#include "stream/MemoryStream.h"

namespace iso_test {

MemoryReader::MemoryReader(std::vector<uint8_t> image) : bytes(std::move(image)) {
  reader.Stream = new CMemoryInStream(bytes.data(), bytes.size());
}

HRESULT MemoryReader::Open() { return reader.Open(reader.Stream); }

int ThrownBy(const std::function<void()> &call) {
  try {
    call();
  } catch (int e) {
    return e;
  }
  return -1;
}

std::string WriteTempImage(const std::vector<uint8_t> &bytes, const std::string &tag) {
  const std::string path = MakeTempDir(tag) + "/" + tag + ".iso";
  return WriteFile(path, bytes) ? path : std::string();
}

}  // namespace iso_test
