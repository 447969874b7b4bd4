#include <windows.h>

#include <cstdint>
#include <vector>

#include "PositionalFile.h"

namespace NPlatform {

int PositionalFile::Open(const char *utf8Path) {
  Close();
  const int units = ::MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, utf8Path, -1, nullptr, 0);
  if (units <= 0)
    return (int)::GetLastError();
  std::vector<wchar_t> wide((size_t)units);
  if (::MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, utf8Path, -1, wide.data(), units) <= 0)
    return (int)::GetLastError();
  const HANDLE h = ::CreateFileW(wide.data(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                 FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE)
    return (int)::GetLastError();
  LARGE_INTEGER size;
  if (!::GetFileSizeEx(h, &size)) {
    const int error = (int)::GetLastError();
    ::CloseHandle(h);
    return error;
  }
  _handle = h;
  _size = size.QuadPart > 0 ? (uint64_t)size.QuadPart : 0;
  return 0;
}

void PositionalFile::Close() {
  if (_handle == InvalidHandle())
    return;
  ::CloseHandle(_handle);
  _handle = InvalidHandle();
  _size = 0;
}

// Windows sends file bytes by itself only to sockets.
int64_t PositionalFile::SendTo(uint64_t, uint64_t, int, int *) const { return kCannotSend; }

int64_t PositionalFile::ReadAt(uint64_t offset, void *buffer, size_t count, int *error) const {
  // ReadFile counts in 32 bits; larger requests go in pieces.
  const size_t kPieceMax = (size_t)1 << 30;
  char *dest = static_cast<char *>(buffer);
  size_t done = 0;
  while (done < count) {
    // Files end below 2^63: a position past that is past the end.
    if (offset > (uint64_t)INT64_MAX - done)
      break;
    const size_t left = count - done;
    const DWORD want = (DWORD)(left < kPieceMax ? left : kPieceMax);
    // On a handle opened for synchronous use, ReadFile with an offset in
    // OVERLAPPED reads there and completes before it returns; concurrent
    // calls each read at their own offset.
    OVERLAPPED at = {};
    const uint64_t position = offset + done;
    at.Offset = (DWORD)position;
    at.OffsetHigh = (DWORD)(position >> 32);
    DWORD got = 0;
    if (!::ReadFile(_handle, dest + done, want, &got, &at)) {
      const DWORD code = ::GetLastError();
      if (code == ERROR_HANDLE_EOF)
        break;
      if (error)
        *error = (int)code;
      return -1;
    }
    if (got == 0)
      break;
    done += got;
  }
  return (int64_t)done;
}

std::string ErrorText(int error) {
  wchar_t *text = nullptr;
  const DWORD n =
      ::FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                       nullptr, (DWORD)error, 0, reinterpret_cast<LPWSTR>(&text), 0, nullptr);
  std::string out;
  if (n > 0 && text) {
    const int bytes = ::WideCharToMultiByte(CP_UTF8, 0, text, (int)n, nullptr, 0, nullptr, nullptr);
    if (bytes > 0) {
      out.resize((size_t)bytes);
      ::WideCharToMultiByte(CP_UTF8, 0, text, (int)n, &out[0], bytes, nullptr, nullptr);
    }
  }
  if (text)
    ::LocalFree(text);
  while (!out.empty() && (out.back() == '\n' || out.back() == '\r' || out.back() == ' ' || out.back() == '.'))
    out.pop_back();
  return out.empty() ? "error " + std::to_string(error) : out;
}

}  // namespace NPlatform
