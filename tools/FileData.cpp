#include "FileData.h"

#include <algorithm>
#include <cstdint>

namespace {
const size_t kPageSize = 4096;
}  // namespace

long long ReadUpTo(const File &file, char *buffer, long long size) {
  long long done = 0;
  while (done < size) {
    const int want = (int)std::min<long long>(size - done, kReadChunk);
    const int got = file.Read(buffer + done, want);
    if (got <= 0 || got > want)
      break;
    done += got;
  }
  return done;
}

CopyStatus CopyFileData(const File &file, long long size, std::vector<char> &buffer,
                        const std::function<bool(const char *, size_t)> &sink, long long &copied) {
  // A page-aligned destination lets the kernel copy from the page cache at
  // full speed; the heap gives 16 bytes past a page.
  buffer.resize(kReadChunk + kPageSize);
  char *data = buffer.data() + (kPageSize - (uintptr_t)buffer.data() % kPageSize) % kPageSize;
  copied = 0;
  while (copied < size) {
    const long long want = std::min<long long>(size - copied, kReadChunk);
    const long long got = ReadUpTo(file, data, want);
    if (got > 0 && !sink(data, (size_t)got))
      return CopyStatus::SinkFailed;
    copied += got;
    if (got < want)
      return CopyStatus::ShortRead;
  }
  return CopyStatus::Ok;
}
