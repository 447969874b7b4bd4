#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#if defined(__linux__)
#include <sys/sendfile.h>
#endif

#include <algorithm>
#include <climits>
#include <cstring>

#include "PositionalFile.h"

namespace NPlatform {

namespace {

int ToFd(FileHandle h) { return (int)reinterpret_cast<intptr_t>(h); }

// strerror_r comes in a GNU and an XSI form; take whichever the C library has.
inline const char *Message(int result, const char *buffer) { return result == 0 ? buffer : nullptr; }
inline const char *Message(const char *result, const char *) { return result; }

}  // namespace

int PositionalFile::Open(const char *utf8Path) {
  Close();
  int fd;
  do
    fd = open(utf8Path, O_RDONLY | O_CLOEXEC);
  while (fd < 0 && errno == EINTR);
  if (fd < 0)
    return errno;
  struct stat st;
  const int error = fstat(fd, &st) != 0 ? errno : S_ISDIR(st.st_mode) ? EISDIR : 0;
  if (error != 0) {
    close(fd);
    return error;
  }
  _handle = reinterpret_cast<FileHandle>((intptr_t)fd);
  _size = st.st_size > 0 ? (uint64_t)st.st_size : 0;
  return 0;
}

void PositionalFile::Close() {
  if (_handle == InvalidHandle())
    return;
  close(ToFd(_handle));
  _handle = InvalidHandle();
  _size = 0;
}

int64_t PositionalFile::ReadAt(uint64_t offset, void *buffer, size_t count, int *error) const {
  // The result must fit in the signed count, and the offset in off_t.
  if (count > (size_t)INT64_MAX)
    count = (size_t)INT64_MAX;
  if (count > (size_t)SSIZE_MAX)
    count = (size_t)SSIZE_MAX;
  char *dest = static_cast<char *>(buffer);
  size_t done = 0;
  while (done < count) {
    // Files end below 2^63: a position past that is past the end.
    if (offset > (uint64_t)INT64_MAX - done)
      break;
    const ssize_t n = pread(ToFd(_handle), dest + done, count - done, (off_t)(offset + done));
    if (n < 0) {
      if (errno == EINTR)
        continue;
      if (error)
        *error = errno;
      return -1;
    }
    if (n == 0)
      break;
    done += (size_t)n;
  }
  return (int64_t)done;
}

int64_t PositionalFile::SendTo(uint64_t offset, uint64_t count, int out, int *error) const {
#if defined(__linux__)
  uint64_t done = 0;
  while (done < count) {
    // Files end below 2^63: a position past that is past the end.
    if (offset > (uint64_t)INT64_MAX - done)
      break;
    // Linux moves at most about 2 GiB a call.
    const size_t step = (size_t)std::min<uint64_t>(count - done, (uint64_t)1 << 30);
    off_t at = (off_t)(offset + done);
    const ssize_t n = sendfile(out, ToFd(_handle), &at, step);
    if (n < 0) {
      if (errno == EINTR)
        continue;
      // Outputs sendfile does not write to (a file opened to append, some
      // devices) say so at once.
      if (errno == EINVAL || errno == ENOSYS || errno == EOPNOTSUPP)
        return done > 0 ? (int64_t)done : kCannotSend;
      if (error)
        *error = errno;
      return done > 0 ? (int64_t)done : -1;
    }
    if (n == 0)
      break;
    done += (uint64_t)n;
  }
  return (int64_t)done;
#else
  (void)offset;
  (void)count;
  (void)out;
  (void)error;
  return kCannotSend;
#endif
}

std::string ErrorText(int error) {
  char buffer[256] = {};
  const char *text = Message(strerror_r(error, buffer, sizeof buffer), buffer);
  return text && *text ? text : "error " + std::to_string(error);
}

}  // namespace NPlatform
