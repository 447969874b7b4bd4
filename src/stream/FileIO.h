// Read-only file handle wrapper; failures leave the reason in the platform's
// last-error code.
#pragma once

#include "../common/ResultCodes.h"
#include "../platform/Platform.h"

class CReadOnlyFile {
  NPlatform::FileHandle _handle;

 public:
  CReadOnlyFile() : _handle(NPlatform::InvalidHandle()) {}
  ~CReadOnlyFile() { Close(); }
  CReadOnlyFile(const CReadOnlyFile &) = delete;
  CReadOnlyFile &operator=(const CReadOnlyFile &) = delete;

  static const UInt32 kChunkSizeMax = 1 << 22;

  bool Open(const char16_t *path);
  bool ReadChunk(void *data, UInt32 size, UInt32 &processed);
  bool Seek(Int64 offset, UInt32 origin, UInt64 &newPosition);
  bool GetLength(UInt64 &length);
  bool Close();
};
