/*
 * Reads file data in large pieces. CopyFileData lets ReadUpTo fill the page-aligned buffer, passes
 * each piece to sink, and stops at the first short read or refused piece.
 */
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
    // A count above want is treated like an error, so done never passes size.
    if (got <= 0 || got > want)
      break;
    done += got;
  }
  return done;
}

char *ReadBuffer::Data() {
  if (!data_) {
    storage_.reset(new char[kReadChunk + kPageSize]);
    const uintptr_t at = (uintptr_t)storage_.get();
    // The outer % handles an aligned start: offset 16 skips 4080 bytes, offset 0 skips none rather
    // than 4096.
    data_ = storage_.get() + (kPageSize - at % kPageSize) % kPageSize;
  }
  return data_;
}

CopyStatus CopyFileData(const File &file, long long size, ReadBuffer &buffer,
                        const std::function<bool(const char *, size_t)> &sink, long long &copied) {
  char *data = buffer.Data();
  copied = 0;
  while (copied < size) {
    const long long want = std::min<long long>(size - copied, kReadChunk);
    const long long got = ReadUpTo(file, data, want);
    // Bytes of a short piece still reach sink before ShortRead is returned; a refused piece is not
    // counted.
    if (got > 0 && !sink(data, (size_t)got))
      return CopyStatus::SinkFailed;
    copied += got;
    if (got < want)
      return CopyStatus::ShortRead;
  }
  return CopyStatus::Ok;
}
