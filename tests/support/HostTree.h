// What host tests compare a mastered image with: entries as the exports
// describe them, and the manifest lines the image scripts write for their
// source trees (see images/manifest.py). Header-only: host tests link the
// shared library alone.
#pragma once

#include <cstdint>
#include <fstream>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include "dvd_image.h"

namespace host_tree {

inline uint64_t Fnv1a(const std::string &data) {
  uint64_t h = 0xCBF29CE484222325ull;
  for (unsigned char b : data)
    h = (h ^ b) * 0x100000001B3ull;
  return h;
}

// 100 ns ticks since 1601 of a Unix time.
inline uint64_t FileTimeOf(long long unixSeconds) { return (uint64_t)(unixSeconds + 11644473600ll) * 10000000ull; }
inline uint64_t Ticks(const _FILETIME &t) { return (uint64_t)t.dwHighDateTime << 32 | t.dwLowDateTime; }

struct Entry {
  int kind = 0;  // 1 directory, 2 file
  int hidden = 0;
  long long size = 0;
  uint64_t hash = 0;
  uint64_t date = 0;
  bool operator==(const Entry &o) const {
    return kind == o.kind && hidden == o.hidden && size == o.size && hash == o.hash && date == o.date;
  }
};

inline std::ostream &operator<<(std::ostream &os, const Entry &e) {
  return os << "{kind " << e.kind << ", hidden " << e.hidden << ", size " << e.size << ", hash " << std::hex << e.hash
            << ", date " << std::dec << e.date << "}";
}

// One manifest line: the entry as the source tree has it, and its path.
struct ManifestLine {
  Entry entry;
  std::string path;  // UTF-8, '/' separators
};

inline std::vector<ManifestLine> ReadManifest(const std::string &file) {
  std::vector<ManifestLine> lines;
  std::ifstream in(file, std::ios::binary);
  std::string line;
  while (std::getline(in, line)) {
    std::istringstream fields(line);
    std::string kind, size, hash, mtime;
    ManifestLine m;
    std::getline(fields, kind, '\t');
    std::getline(fields, size, '\t');
    std::getline(fields, hash, '\t');
    std::getline(fields, mtime, '\t');
    std::getline(fields, m.path);
    m.entry.kind = kind == "D" ? 1 : 2;
    m.entry.size = m.entry.kind == 2 ? std::stoll(size) : 0;
    m.entry.hash = m.entry.kind == 2 ? std::stoull(hash, nullptr, 16) : 0;
    m.entry.date = FileTimeOf(std::stoll(mtime));
    lines.push_back(m);
  }
  return lines;
}

// A file from its current position to its end.
inline std::string ReadAll(dvd_file_t *file) {
  std::string data;
  std::vector<char> buffer(1 << 16);
  for (int got; (got = dvd_image_ReadFile(file, buffer.data(), (int)buffer.size())) > 0;)
    data.append(buffer.data(), (size_t)got);
  return data;
}

}  // namespace host_tree
