/*
 * Serves files whose bytes are made at read time instead of being stored. Open judges by the
 * path's ending whether a WAVE header comes first, and each source then keeps only a size, a flag
 * and 44 header bytes, so even a huge file costs almost no memory.
 */
#include "MemorySetFiles.h"

#include <cstring>

namespace container_test {

namespace {

class ZeroFile : public source::ImageSource {
 public:
  ZeroFile(uint64_t size, bool wav) : _size(size), _wav(wav) {
    // The canonical 44-byte header (containers.md 10.2) of all the rest.
    const uint32_t data = size > 44 ? (uint32_t)std::min<uint64_t>(size - 44, 0xFFFFFFF0u) : 0;
    const uint8_t h[44] = {'R', 'I', 'F', 'F', 0,  0, 0,   0,   'W', 'A',  'V',  'E', 'f', 'm',  't',
                           ' ', 16,  0,   0,   0,  1, 0,   2,   0,   0x44, 0xAC, 0,   0,   0x10, 0xB1,
                           2,   0,   4,   0,   16, 0, 'd', 'a', 't', 'a',  0,    0,   0,   0};
    std::memcpy(_header, h, sizeof h);
    // Both sizes go in low byte first: a 1044-byte file has 1000 data bytes, so offset 4 gets 1036
    // and offset 40 gets 1000.
    for (int i = 0; i < 4; i++) {
      _header[4 + i] = (uint8_t)((data + 36) >> (8 * i));
      _header[40 + i] = (uint8_t)(data >> (8 * i));
    }
  }
  uint64_t Size() const override { return _size; }
  int64_t ReadAt(uint64_t offset, void *buffer, size_t count) const override {
    if (offset >= _size)
      return 0;
    count = (size_t)std::min<uint64_t>(count, _size - offset);
    std::memset(buffer, 0, count);
    // A read may start inside the header: 10 bytes from offset 40 give its last 4 bytes, then 6
    // zeros.
    for (size_t i = 0; _wav && i < count && offset + i < sizeof _header; i++)
      static_cast<uint8_t *>(buffer)[i] = _header[offset + i];
    return (int64_t)count;
  }

 private:
  uint64_t _size;
  bool _wav;
  uint8_t _header[44];
};

}  // namespace

std::shared_ptr<source::ImageSource> MemorySetFiles::Open(const std::string &path) const {
  // The length test comes first because size() - 4 would wrap on a shorter path and make compare
  // throw.
  const bool wav = path.size() >= 4 && (path.compare(path.size() - 4, 4, ".wav") == 0 ||
                                        path.compare(path.size() - 4, 4, ".WAV") == 0);
  return std::make_shared<ZeroFile>(_dataSize, wav);
}

}  // namespace container_test
