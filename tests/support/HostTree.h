// What host tests compare a mastered image with: entries as the exports
// describe them, and the manifest lines the image scripts write for their
// source trees (see images/manifest.py). Header-only: host tests link the
// shared library alone.
#pragma once

#include <cstdint>
#include <cstring>
#include <fstream>
#include <functional>
#include <map>
#include <ostream>
#include <set>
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

// What a host sees of a tree: entries by path ("/" between names), the
// listed names that do not open, and children that cannot be listed.
struct Listing {
  std::map<std::string, Entry> entries;
  std::set<std::string> unopenable;
  std::vector<std::string> problems;
};

// Extra checks on a file that opened, by its listed name in dir.
using FileCheck = std::function<void(dvd_dir_t *dir, const char *name, const std::string &path, Listing &out)>;

// Lists everything below dir through the exports, reading every file.
inline void ListTree(dvd_dir_t *dir, const std::string &prefix, Listing &out, const FileCheck &check = nullptr) {
  const int count = dvd_image_GetDirChildCount(dir);
  for (int i = 0; i < count; i++) {
    char name[1025];
    std::memset(name, 0, sizeof name);
    Entry e;
    if (dvd_image_GetChild(dir, i, name, 1024, &e.kind, &e.hidden) != 1) {
      out.problems.push_back(prefix + ": no child " + std::to_string(i));
      continue;
    }
    const std::string path = prefix + name;
    if (e.kind == 1) {
      if (dvd_dir_t *sub = dvd_image_OpenDir(dir, name)) {
        e.date = Ticks(dvd_image_GetDirDate(sub));
        ListTree(sub, path + "/", out, check);
        dvd_image_CloseDir(sub);
      } else {
        out.unopenable.insert(path);
      }
    } else if (dvd_file_t *file = dvd_image_OpenFile(dir, name)) {
      e.size = dvd_image_GetFileSize(file);
      e.hash = Fnv1a(ReadAll(file));
      e.date = Ticks(dvd_image_GetFileDate(file));
      dvd_image_CloseFile(file);
      if (check)
        check(dir, name, path, out);
    } else {
      out.unopenable.insert(path);
    }
    out.entries[path] = e;
  }
}

}  // namespace host_tree
