// A file opened for reading by UTF-8 path and read by position, so that any
// number of threads may read one open file at once: no read moves a shared
// file position. Errors are the system's own codes (errno on POSIX, the
// Win32 error on Windows), so a caller can name them with ErrorText.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "Platform.h"

namespace NPlatform {

class PositionalFile {
 public:
  PositionalFile() = default;
  ~PositionalFile() { Close(); }
  PositionalFile(const PositionalFile &) = delete;
  PositionalFile &operator=(const PositionalFile &) = delete;

  // 0 when the file is open, else the error. A directory is refused. The
  // file is shared with other readers only, as the stream shares it.
  int Open(const char *utf8Path);
  void Close();
  bool IsOpen() const { return _handle != InvalidHandle(); }
  // The size when it was opened.
  uint64_t Size() const { return _size; }
  // For views of the file (FileView); InvalidHandle() while closed.
  FileHandle Handle() const { return _handle; }

  // Up to count bytes at offset, fewer only at the end of the file (0 at or
  // past it); short reads of the system are continued. -1 when the system
  // fails, with the error in *error when given.
  int64_t ReadAt(uint64_t offset, void *buffer, size_t count, int *error = nullptr) const;

  // Up to count bytes at offset written to out (a descriptor this process
  // writes to) by the system itself, without passing through this process:
  // the bytes sent, fewer only at the end of the file; -1 when reading or
  // writing fails, with the error in *error. kCannotSend, before anything
  // is sent, where the system cannot send from this file to out.
  static constexpr int64_t kCannotSend = -2;
  int64_t SendTo(uint64_t offset, uint64_t count, int out, int *error = nullptr) const;

 private:
  FileHandle _handle = InvalidHandle();
  uint64_t _size = 0;
};

// One line naming a code from PositionalFile.
std::string ErrorText(int error);

}  // namespace NPlatform
