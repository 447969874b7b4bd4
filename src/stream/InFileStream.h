// The reference-counted, seekable stream over an image file.
#pragma once

#include "FileIO.h"
#include "StreamInterfaces.h"

class CInFileStream : public IInStream, public IStreamGetSize, public CMyUnknownImp {
 public:
  CReadOnlyFile File;

  bool Open(const char16_t *path) { return File.Open(path); }

  HRESULT STDMETHODCALLTYPE_ QueryInterface(const GUID_ &iid, void **out) override;
  UInt32 STDMETHODCALLTYPE_ AddRef() override { return ++RefCount; }
  UInt32 STDMETHODCALLTYPE_ Release() override;
  HRESULT STDMETHODCALLTYPE_ Read(void *data, UInt32 size, UInt32 *processedSize) override;
  HRESULT STDMETHODCALLTYPE_ Seek(Int64 offset, UInt32 seekOrigin, UInt64 *newPosition) override;
  HRESULT STDMETHODCALLTYPE_ GetSize(UInt64 *size) override;
  ~CInFileStream() override {}
};

// HRESULT for the outcome of a platform call: S_OK, or the last error.
HRESULT ResultOfOutcome(bool ok);
