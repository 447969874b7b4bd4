/*
 * Turns the platform's split 32-bit file calls into 64-bit ones on a single owned handle. Open
 * must succeed before reading, seeking or sizing.
 */
#include "FileIO.h"

using namespace NPlatform;

bool CReadOnlyFile::Open(const char16_t *path) {
  if (!Close())
    return false;
  _handle = OpenFileForRead(path);
  return _handle != InvalidHandle();
}

bool CReadOnlyFile::ReadChunk(void *data, UInt32 size, UInt32 &processed) {
  // A larger request is cut, not refused, so callers must go by processed.
  if (size > kChunkSizeMax)
    size = kChunkSizeMax;
  UInt32 count = 0;
  const bool ok = ReadFile(_handle, data, size, &count);
  processed = count;
  return ok;
}

bool CReadOnlyFile::Seek(Int64 offset, UInt32 origin, UInt64 &newPosition) {
  Int32 high = (Int32)((UInt64)offset >> 32);
  const UInt32 low = SetFilePointer(_handle, (Int32)(UInt32)offset, &high, origin);
  // The low word alone is ambiguous; only a nonzero last error makes it a failure.
  if (low == kInvalidSetFilePointer && GetLastError() != kErrorSuccess)
    return false;
  newPosition = ((UInt64)(UInt32)high << 32) | low;
  return true;
}

bool CReadOnlyFile::GetLength(UInt64 &length) {
  UInt32 high = 0;
  const UInt32 low = GetFileSize(_handle, &high);
  if (low == kInvalidFileSize && GetLastError() != kErrorSuccess)
    return false;
  length = ((UInt64)high << 32) | low;
  return true;
}

bool CReadOnlyFile::Close() {
  if (_handle == InvalidHandle())
    return true;
  // If closing fails the handle is kept, and Open then refuses to replace it.
  if (!CloseHandle(_handle))
    return false;
  _handle = InvalidHandle();
  return true;
}
