// Reading a file's bytes through the library in large calls. A call may
// return fewer bytes than asked for before the end, so reads loop.
#pragma once

#include <cstddef>
#include <functional>
#include <memory>

#include "ImageHandles.h"

constexpr int kReadChunk = 4 << 20;

// Fills buffer with up to size bytes from the current position; the count
// read, short only at the end of the data.
long long ReadUpTo(const File &file, char *buffer, long long size);

enum class CopyStatus { Ok, ShortRead, SinkFailed };

// A kReadChunk read buffer on a page boundary, so the kernel copies from
// the page cache at full speed. Left uninitialised: reads fill it.
class ReadBuffer {
 public:
  char *Data();

 private:
  std::unique_ptr<char[]> storage_;
  char *data_ = nullptr;
};

// Passes the first size bytes of the file to sink, in pieces of at most
// kReadChunk read into buffer. copied counts the bytes passed.
CopyStatus CopyFileData(const File &file, long long size, ReadBuffer &buffer,
                        const std::function<bool(const char *, size_t)> &sink, long long &copied);
