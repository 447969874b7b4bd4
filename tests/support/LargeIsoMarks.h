// What iso-large-xorriso.iso's 5 and 9 GiB sparse files hold: zeros but
// for marked runs at the start, the middle, the end and around each 4 GiB
// step, by the rule tests/images/iso_large.sh writes them with.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

namespace large_iso {

struct LargeFile {
  const char *name;
  long long size;
  unsigned seed;
};
const LargeFile kLargeFiles[] = {{"FIVE.BIN", 5ll << 30, 1}, {"NINE.BIN", 9ll << 30, 2}};
const size_t kMarkSize = 4000;

inline std::vector<long long> Marks(const LargeFile &f) {
  std::vector<long long> marks = {0, f.size / 2, f.size - 5000};
  for (long long step = 1ll << 32; step < f.size; step += 1ll << 32) {
    marks.push_back(step - 3000);
    marks.push_back(step + 1000);
  }
  return marks;
}

// The file's bytes from offset.
inline void Expected(const LargeFile &f, long long offset, size_t size, char *out) {
  std::memset(out, 0, size);
  for (long long at : Marks(f)) {
    const long long from = std::max(at, offset), to = std::min(at + (long long)kMarkSize, offset + (long long)size);
    for (long long o = from; o < to; o++)
      out[o - offset] = (char)((((uint64_t)o * 2654435761u) >> 13 ^ f.seed) & 0xFF);
  }
}

inline bool HoldsMark(const LargeFile &f, long long offset, size_t size) {
  for (long long at : Marks(f))
    if (at < offset + (long long)size && at + (long long)kMarkSize > offset)
      return true;
  return false;
}

}  // namespace large_iso
