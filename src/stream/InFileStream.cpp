/*
 * Exposes a CReadOnlyFile through the COM-style interfaces. Each operation runs on File, and its
 * outcome becomes an HRESULT built from the last error, so no other platform call may come in
 * between.
 */
#include "InFileStream.h"

const GUID_ IID_IUnknown_ = {0x00000000, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
const GUID_ IID_IInStream_ = {0x23170F69, 0x40C1, 0x278A, {0, 0, 0, 3, 0, 3, 0, 0}};
const GUID_ IID_IStreamGetSize_ = {0x23170F69, 0x40C1, 0x278A, {0, 0, 0, 3, 0, 6, 0, 0}};

HRESULT ResultOfOutcome(bool ok) {
  if (ok)
    return S_OK;
  const UInt32 code = NPlatform::GetLastError();
  // A failure that left no code must still not look like S_OK.
  return code == 0 ? E_FAIL : HResultFromWin32(code);
}

HRESULT CInFileStream::QueryInterface(const GUID_ &iid, void **out) {
  // Both bases carry their own IUnknown_, so identity queries always get the IInStream one.
  if (iid == IID_IUnknown_ || iid == IID_IInStream_)
    *out = static_cast<IInStream *>(this);
  else if (iid == IID_IStreamGetSize_)
    *out = static_cast<IStreamGetSize *>(this);
  else
    return E_NOINTERFACE;
  AddRef();
  return S_OK;
}

UInt32 CInFileStream::Release() {
  // The count starts at 0, so a new object needs an AddRef before its first Release.
  if (RefCount == 1) {
    RefCount = 0;
    delete this;
    return 0;
  }
  return --RefCount;
}

HRESULT CInFileStream::Read(void *data, UInt32 size, UInt32 *processedSize) {
  UInt32 count = 0;
  const bool ok = File.ReadChunk(data, size, count);
  if (processedSize)
    *processedSize = count;
  return ResultOfOutcome(ok);
}

HRESULT CInFileStream::Seek(Int64 offset, UInt32 seekOrigin, UInt64 *newPosition) {
  if (seekOrigin >= 3)
    return STG_E_INVALIDFUNCTION;
  UInt64 pos = 0;
  const bool ok = File.Seek(offset, seekOrigin, pos);
  if (newPosition)
    *newPosition = pos;
  return ResultOfOutcome(ok);
}

HRESULT CInFileStream::GetSize(UInt64 *size) {
  return ResultOfOutcome(File.GetLength(*size));
}
