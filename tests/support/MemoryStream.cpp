/*
 * Serves Read and Seek from a byte buffer through one shared position, which may lie past the end
 * of the data.
 */
#include "MemoryStream.h"

#include <cstring>

HRESULT CMemoryInStream::Read(void *data, UInt32 size, UInt32 *processedSize) {
  if (size > (1u << 22))
    size = 1u << 22;
  UInt32 n = 0;
  // At or past the end a read succeeds with zero bytes; this test also keeps the subtraction from
  // wrapping.
  if (_pos < _size)
    n = (UInt32)((_size - _pos) < size ? (_size - _pos) : size);
  if (n)
    std::memcpy(data, _data + _pos, n);
  _pos += n;
  if (processedSize)
    *processedSize = n;
  return S_OK;
}

HRESULT CMemoryInStream::Seek(Int64 offset, UInt32 seekOrigin, UInt64 *newPosition) {
  if (seekOrigin >= 3)
    return STG_E_INVALIDFUNCTION;
  const Int64 base = seekOrigin == 0 ? 0 : seekOrigin == 1 ? (Int64)_pos : (Int64)_size;
  const Int64 target = base + offset;
  if (target < 0)
    return HResultFromWin32(131);  // ERROR_NEGATIVE_SEEK
  _pos = (UInt64)target;
  if (newPosition)
    *newPosition = _pos;
  return S_OK;
}
