/*
 * ReadUpTo gathers short reads until the count is met, a read fails or one yields nothing;
 * ReadExact compares the gathered count with the request.
 */
#include "StreamUtils.h"

HRESULT ReadUpTo(ISequentialInStream *stream, void *data, size_t *size) {
  size_t remaining = *size;
  *size = 0;
  Byte *dest = static_cast<Byte *>(data);
  while (remaining != 0) {
    // Read takes a 32-bit count, so 5 GiB goes as 2, 2 and 1.
    const UInt32 cur = remaining < 0x80000000u ? (UInt32)remaining : 0x80000000u;
    UInt32 processed = 0;
    const HRESULT res = stream->Read(dest, cur, &processed);
    *size += processed;
    dest += processed;
    remaining -= processed;
    if (res != S_OK)
      return res;
    if (processed == 0)
      return S_OK;
  }
  return S_OK;
}

HRESULT ReadExact(ISequentialInStream *stream, void *data, size_t size) {
  size_t processed = size;
  RETURN_IF_NOT_OK(ReadUpTo(stream, data, &processed));
  return processed == size ? S_OK : S_FALSE;
}
