// An ISO image written to a temporary file and opened through the exports.
// Header-only so that each test binds to the exports the way it links them.
#pragma once

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "dvd_image.h"
#include "support/IsoImageBuilder.h"
#include "support/IsoReaderHarness.h"

namespace iso_test {

struct ExportImage {
  std::string path;
  dvd_image_t *image = nullptr;
  dvd_dir_t *root = nullptr;

  ExportImage(const std::vector<uint8_t> &bytes, const std::string &tag) : path(WriteTempImage(bytes, tag)) {
    image = dvd_image_OpenA(path.c_str());
    if (image)
      root = dvd_image_GetRootDir(image);
  }
  ~ExportImage() {
    if (root)
      dvd_image_CloseDir(root);
    if (image)
      dvd_image_Close(image);
    std::error_code ignored;
    std::filesystem::remove_all(std::filesystem::path(path).parent_path(), ignored);
  }
  ExportImage(const ExportImage &) = delete;
  ExportImage &operator=(const ExportImage &) = delete;
};

struct Listed {
  std::string name;
  int kind;
  int hidden;
  bool operator==(const Listed &o) const { return name == o.name && kind == o.kind && hidden == o.hidden; }
};

inline std::vector<Listed> ListChildren(const dvd_dir_t *dir) {
  std::vector<Listed> out;
  const int count = dvd_image_GetDirChildCount(const_cast<dvd_dir_t *>(dir));
  for (int i = 0; i < count; i++) {
    char name[1025];
    std::memset(name, 0, sizeof name);
    int kind = 0, hidden = 0;
    if (dvd_image_GetChild(dir, i, name, 1024, &kind, &hidden) == 1)
      out.push_back({name, kind, hidden});
  }
  return out;
}

// Reads a file from its current position to the end.
inline std::string ReadToEnd(dvd_file_t *file) {
  std::string data;
  std::vector<char> buffer(1 << 16);
  for (;;) {
    const int got = dvd_image_ReadFile(file, buffer.data(), (int)buffer.size());
    if (got <= 0)
      break;
    data.append(buffer.data(), (size_t)got);
  }
  return data;
}

}  // namespace iso_test
