// An image assembled from pieces at byte offsets, with holes between them
// read as zeros. Written out as a sparse file, so that images of several
// GiB cost only their pieces.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

class SparseImage {
 public:
  explicit SparseImage(uint64_t size = 0) : _size(size) {}

  uint64_t Size() const { return _size; }
  void Resize(uint64_t size) { _size = size; }
  // Places bytes at an offset, replacing what was there and growing the
  // image when they end past it. Pieces must not overlap.
  void Put(uint64_t offset, const std::vector<uint8_t> &bytes);
  // A writable view of the piece that starts at offset.
  std::vector<uint8_t> &At(uint64_t offset);
  const std::map<uint64_t, std::vector<uint8_t>> &Pieces() const { return _pieces; }

  // The whole image in memory; only for small images.
  std::vector<uint8_t> Flatten() const;
  // Writes only the pieces and sets the length; false on an error.
  bool WriteFile(const std::string &path) const;

 private:
  uint64_t _size;
  std::map<uint64_t, std::vector<uint8_t>> _pieces;
};

