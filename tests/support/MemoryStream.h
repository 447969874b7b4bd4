// An IInStream over bytes in memory, for tests and fuzzing. Reads are
// clamped to 4 MiB like the file stream's.
#pragma once

#include <cstddef>

#include "stream/StreamInterfaces.h"

class CMemoryInStream : public IInStream, public CMyUnknownImp {
  const Byte *_data;
  UInt64 _size;
  UInt64 _pos = 0;

 public:
  CMemoryInStream(const void *data, size_t size) : _data(static_cast<const Byte *>(data)), _size(size) {}
  HRESULT STDMETHODCALLTYPE_ QueryInterface(const GUID_ &, void **) override { return E_NOINTERFACE; }
  UInt32 STDMETHODCALLTYPE_ AddRef() override { return ++RefCount; }
  UInt32 STDMETHODCALLTYPE_ Release() override {
    if (RefCount == 1) {
      delete this;
      return 0;
    }
    return --RefCount;
  }
  HRESULT STDMETHODCALLTYPE_ Read(void *data, UInt32 size, UInt32 *processedSize) override;
  HRESULT STDMETHODCALLTYPE_ Seek(Int64 offset, UInt32 seekOrigin, UInt64 *newPosition) override;
};
