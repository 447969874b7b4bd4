#include "UdfReadAhead.h"

#include <cstdint>
#include <cstring>

#include "../platform/Platform.h"
#include "../stream/StreamUtils.h"

namespace NArchive {
namespace NUdf {

namespace {

const UInt64 kAlignment = 4096;
// The kernel copies into a page-aligned buffer three times as fast as into
// one 16 bytes off, as new[] returns them.
const size_t kBufferAlignment = 4096;

HRESULT ReadDirect(IInStream *stream, UInt64 offset, UInt32 length, Byte *dest) {
  RINOK(stream->Seek((Int64)offset, NPlatform::kFileBegin, nullptr));
  return ReadExact(stream, dest, length);
}

}  // namespace

const Byte *CReadAhead::Find(UInt64 offset, UInt32 length) {
  for (unsigned w = 0; w < kNumWindows; w++)
    if (_held[w] != 0 && offset >= _start[w] && offset - _start[w] <= _held[w] &&
        length <= _held[w] - (offset - _start[w])) {
      _lastUse[w] = ++_uses;
      return _windows + (size_t)w * kWindowSize + (offset - _start[w]);
    }
  return nullptr;
}

// A window that fails to fill is left empty: the caller then reads the
// range alone, so that an unreadable byte near it cannot fail it.
const Byte *CReadAhead::Fill(IInStream *stream, UInt64 imageSize, UInt64 offset, UInt32 length) {
  const UInt64 start = offset & ~(kAlignment - 1);
  if (offset + length - start > kWindowSize || start >= imageSize)
    return nullptr;
  if (!_windows) {
    _bytes.Alloc((size_t)kWindowSize * kNumWindows + kBufferAlignment);
    const size_t misalignment = (size_t)((uintptr_t)_bytes.Data() % kBufferAlignment);
    _windows = _bytes + (misalignment ? kBufferAlignment - misalignment : 0);
  }
  unsigned w = 0;
  for (unsigned i = 1; i < kNumWindows; i++)
    if (_lastUse[i] < _lastUse[w])
      w = i;
  const UInt64 left = imageSize - start;
  size_t size = left < kWindowSize ? (size_t)left : kWindowSize;
  _held[w] = 0;
  _lastUse[w] = 0;
  if (stream->Seek((Int64)start, NPlatform::kFileBegin, nullptr) != S_OK ||
      ReadUpTo(stream, _windows + (size_t)w * kWindowSize, &size) != S_OK)
    return nullptr;
  _start[w] = start;
  _held[w] = (UInt32)size;
  return Find(offset, length);
}

HRESULT CReadAhead::Read(IInStream *stream, UInt64 imageSize, UInt64 offset, UInt32 length, Byte *dest) {
  const Byte *p = Find(offset, length);
  if (!p)
    p = Fill(stream, imageSize, offset, length);
  if (!p)
    return ReadDirect(stream, offset, length, dest);
  std::memcpy(dest, p, length);
  return S_OK;
}

HRESULT CReadAhead::View(IInStream *stream, UInt64 imageSize, UInt64 offset, UInt32 length, CByteBuffer &dest,
                         const Byte *&p) {
  p = Find(offset, length);
  if (!p)
    p = Fill(stream, imageSize, offset, length);
  if (p)
    return S_OK;
  dest.Alloc(length);
  p = dest;
  return ReadDirect(stream, offset, length, dest);
}

void CReadAhead::Free() {
  _bytes.Free();
  _windows = nullptr;
  for (unsigned w = 0; w < kNumWindows; w++) {
    _held[w] = 0;
    _lastUse[w] = 0;
  }
  _uses = 0;
}

}  // namespace NUdf
}  // namespace NArchive
