/*
 * Keeps an image as a map from byte offset to piece, with the size tracked apart so that it can
 * end in a hole, and renders it into one buffer or into a file.
 */
#include "SparseImage.h"

#include <cstdio>

namespace {

bool SeekTo(FILE *f, uint64_t offset) {
#ifdef _WIN32
  return _fseeki64(f, (long long)offset, SEEK_SET) == 0;
#else
  return fseeko(f, (off_t)offset, SEEK_SET) == 0;
#endif
}

}  // namespace

void SparseImage::Put(uint64_t offset, const std::vector<uint8_t> &bytes) {
  _pieces[offset] = bytes;
  if (offset + bytes.size() > _size)
    _size = offset + bytes.size();
}

// Throws std::out_of_range when no piece starts exactly at offset.
std::vector<uint8_t> &SparseImage::At(uint64_t offset) { return _pieces.at(offset); }

std::vector<uint8_t> SparseImage::Flatten() const {
  std::vector<uint8_t> all((size_t)_size, 0);
  // Bytes past _size, left over from a Resize to less, are dropped here.
  for (const auto &piece : _pieces)
    for (size_t i = 0; i < piece.second.size() && piece.first + i < _size; i++)
      all[(size_t)piece.first + i] = piece.second[i];
  return all;
}

bool SparseImage::WriteFile(const std::string &path) const {
  FILE *f = std::fopen(path.c_str(), "wb");
  if (!f)
    return false;
  bool ok = true;
  uint64_t end = 0;
  for (const auto &piece : _pieces) {
    ok = ok && SeekTo(f, piece.first) &&
         std::fwrite(piece.second.data(), 1, piece.second.size(), f) == piece.second.size();
    end = piece.first + piece.second.size();
  }
  // The length comes from a last zero byte written at the very end.
  if (ok && end < _size) {
    const uint8_t zero = 0;
    ok = SeekTo(f, _size - 1) && std::fwrite(&zero, 1, 1, f) == 1;
  }
  // fclose comes first so that the file is closed even after a failed write.
  return std::fclose(f) == 0 && ok;
}
