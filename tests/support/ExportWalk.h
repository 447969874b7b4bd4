// Drives every export on an open image the way a host does: label,
// volume descriptor, boot image, every directory, every file read with
// seeks. Records where the answers contradict each other. Header-only so
// that each includer binds to the exports the way it links them (white-box
// tests statically, host tests and fuzzers through the header).
#pragma once

#include <cstring>
#include <string>
#include <vector>

#include "dvd_image.h"

struct WalkLimits {
  // Bounds on the walk itself, so that a hostile tree cannot make the
  // harness the slow part.
  unsigned maxEntries = 200000;
  unsigned maxDepth = 2048;
  long long maxBytesPerFile = 8ll << 20;
  long long maxBootImage = 64ll << 20;
  // ISO reads never pass a file's size; UDF reads are bounded by the
  // file's extents, which a damaged entry may make longer than its size.
  bool udfReadsStopAtSize = false;
};

struct WalkResult {
  bool opened = false;
  bool udf = false;
  unsigned dirs = 0;
  unsigned files = 0;
  unsigned entries = 0;
  long long bytesRead = 0;
  std::vector<std::string> faults;

  void Fault(const std::string &what) {
    if (faults.size() < 16)
      faults.push_back(what);
  }
};

namespace export_walk {

inline bool ReadsStopAtSize(const WalkLimits &limits, const WalkResult &r) {
  return !r.udf || limits.udfReadsStopAtSize;
}

inline void ReadFileThrough(dvd_file_t *file, const std::string &path, const WalkLimits &limits, WalkResult &r) {
  static std::vector<char> buffer(1 << 16);
  const bool bounded = ReadsStopAtSize(limits, r);
  const long long size = dvd_image_GetFileSize(file);
  if (size < 0)
    r.Fault(path + ": negative size");
  dvd_image_GetFileDate(file);
  long long total = 0;
  for (;;) {
    const int want = (int)buffer.size();
    const int got = dvd_image_ReadFile(file, buffer.data(), want);
    if (got < 0 || got > want) {
      r.Fault(path + ": read returned " + std::to_string(got));
      break;
    }
    if (got == 0)
      break;
    total += got;
    if (total >= limits.maxBytesPerFile)
      break;
  }
  r.bytesRead += total;
  if (bounded && total > size)
    r.Fault(path + ": read " + std::to_string(total) + " bytes of a " + std::to_string(size) + "-byte file");
  // Seeks to the middle, back from the end and past it.
  if (dvd_image_Seek(file, size / 2, 0) != size / 2)
    r.Fault(path + ": seek to the middle");
  char small[512];
  const int got = dvd_image_ReadFile(file, small, (int)sizeof small);
  if (got < 0 || got > (int)sizeof small || (bounded && got > size - size / 2))
    r.Fault(path + ": read after seek returned " + std::to_string(got));
  if (dvd_image_Seek(file, 0, 2) != size)
    r.Fault(path + ": seek to the end");
  if (bounded && dvd_image_ReadFile(file, small, (int)sizeof small) != 0)
    r.Fault(path + ": read at the end");
  dvd_image_Seek(file, -1, 0);
  dvd_image_ReadFile(file, small, 1);
  dvd_image_Seek(file, 1ll << 40, 1);
  dvd_image_ReadFile(file, small, 1);
}

inline void WalkDir(dvd_dir_t *dir, const std::string &path, unsigned depth, const WalkLimits &limits,
                    WalkResult &r) {
  r.dirs++;
  dvd_image_GetDirDate(dir);
  dvd_image_IsDir(dir);
  const int count = dvd_image_GetDirChildCount(dir);
  if (count < 0)
    r.Fault(path + ": negative child count");
  for (int i = 0; i < count && r.entries < limits.maxEntries; i++) {
    char name[1024 + 1];
    std::memset(name, 0, sizeof name);
    int kind = -1, hidden = -1;
    if (dvd_image_GetChild(dir, i, name, 1024, &kind, &hidden) != 1) {
      r.Fault(path + ": child " + std::to_string(i) + " of " + std::to_string(count) + " missing");
      continue;
    }
    r.entries++;
    if ((kind != 1 && kind != 2) || (hidden != 0 && hidden != 1))
      r.Fault(path + ": child " + std::to_string(i) + " has kind " + std::to_string(kind) + " hidden " +
              std::to_string(hidden));
    const std::string childPath = path + "/" + name;
    if (kind == 1 && depth < limits.maxDepth) {
      if (dvd_dir_t *sub = dvd_image_OpenDir(dir, name)) {
        WalkDir(sub, childPath, depth + 1, limits, r);
        dvd_image_CloseDir(sub);
      }
    } else if (kind == 2) {
      if (dvd_file_t *file = dvd_image_OpenFile(dir, name)) {
        r.files++;
        ReadFileThrough(file, childPath, limits, r);
        dvd_image_CloseFile(file);
      }
    }
  }
  int kind = 7, hidden = 7;
  char name[8] = {};
  if (dvd_image_GetChild(dir, count, name, 8, &kind, &hidden) != 0 ||
      dvd_image_GetChild(dir, -1, name, 8, &kind, &hidden) != 0 || kind != 7 || hidden != 7)
    r.Fault(path + ": a child outside 0 to count - 1 answered");
}

inline void ReadBootImage(dvd_image_t *image, const WalkLimits &limits, WalkResult &r) {
  dvd_image_IsoCanBoot(image);
  const long long size = dvd_image_GetBootImageSize(image);
  if (size < 0)
    r.Fault("negative boot image size");
  if (size <= 0 || size > limits.maxBootImage)
    return;
  std::vector<unsigned char> boot((size_t)size + 16, 0xA5);
  const long long got = dvd_image_GetBootImage(image, boot.data());
  if (got != size && got != -1)
    r.Fault("boot image returned " + std::to_string(got) + " for size " + std::to_string(size));
  for (size_t i = (size_t)size; i < boot.size(); i++)
    if (boot[i] != 0xA5) {
      r.Fault("boot image written past its size");
      break;
    }
}

}  // namespace export_walk

// Walks an image already opened; leaves it open.
inline void WalkOpenImage(dvd_image_t *image, const WalkLimits &limits, WalkResult &r) {
  char label[256 + 1];
  std::memset(label, 0, sizeof label);
  dvd_image_GetVolume(image, label, 256);
  // The ISO adapter clears the record before it fills it; the UDF adapter
  // leaves it as it was.
  ISOVolumeDiscriptor descriptor;
  std::memset(&descriptor, 0xA5, sizeof descriptor);
  dvd_image_GetVolumeDescriptor(image, &descriptor);
  r.udf = (unsigned char)descriptor.Zero1[0] == 0xA5;
  export_walk::ReadBootImage(image, limits, r);
  if (dvd_dir_t *root = dvd_image_GetRootDir(image)) {
    export_walk::WalkDir(root, "", 0, limits, r);
    dvd_image_CloseDir(root);
  }
}

// Opens the image at path, walks it and closes everything again.
inline WalkResult WalkImage(const char *path, const WalkLimits &limits = WalkLimits()) {
  WalkResult r;
  dvd_image_t *image = dvd_image_OpenA(path);
  if (!image)
    return r;
  r.opened = true;
  WalkOpenImage(image, limits, r);
  dvd_image_Close(image);
  return r;
}
