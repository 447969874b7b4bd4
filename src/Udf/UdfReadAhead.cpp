#include "UdfReadAhead.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "../platform/Builtins.h"
#include "../platform/Platform.h"
#include "../stream/StreamUtils.h"

namespace NArchive {
namespace NUdf {

namespace {

const UInt64 kAlignment = 4096;
const UInt32 kCacheLine = 64;
// The kernel copies into a page-aligned buffer three times as fast as into
// one 16 bytes off, as new[] returns them.
const size_t kBufferAlignment = 4096;

HRESULT ReadDirect(IInStream *stream, UInt64 offset, UInt32 length, Byte *dest) {
  RETURN_IF_NOT_OK(stream->Seek((Int64)offset, NPlatform::kFileBegin, nullptr));
  return ReadExact(stream, dest, length);
}

}  // namespace

const Byte *CReadAhead::WindowBytes(unsigned w) const {
  if (!_file)
    return _windows + (size_t)w * kWindowSize;
  return _image.Data() ? _image.Data() + _start[w] : _views[w].Data();
}

unsigned CReadAhead::LeastRecent() const {
  unsigned w = 0;
  for (unsigned i = 1; i < NumSlots(); i++)
    if (_lastUse[i] < _lastUse[w])
      w = i;
  return w;
}

bool CReadAhead::Holds(unsigned w, UInt64 offset, UInt32 length) const {
  return _held[w] != 0 && offset >= _start[w] && offset - _start[w] <= _held[w] &&
         length <= _held[w] - (offset - _start[w]);
}

// Runs of reads mostly stay in one window: the last one used is tried first.
unsigned CReadAhead::Holder(UInt64 offset, UInt32 length) const {
  if (Holds(_last, offset, length))
    return _last;
  unsigned w = 0;
  while (w < NumSlots() && !Holds(w, offset, length))
    w++;
  return w;
}

const Byte *CReadAhead::Find(UInt64 offset, UInt32 length) {
  const unsigned w = Holder(offset, length);
  if (w == NumSlots())
    return nullptr;
  _last = w;
  _lastUse[w] = ++_uses;
  return WindowBytes(w) + (offset - _start[w]);
}

// A window that fails to fill is left empty: the caller then reads the
// range alone, so that an unreadable byte near it cannot fail it.
const Byte *CReadAhead::Fill(IInStream *stream, UInt64 imageSize, UInt64 offset, UInt32 length, UInt32 ahead) {
  if (_file)
    return FillView(imageSize, offset, length);
  const UInt64 start = offset & ~(kAlignment - 1);
  if (offset + length - start > kWindowSize || start >= imageSize)
    return nullptr;
  if (!_windows) {
    _bytes.Alloc((size_t)kWindowSize * kNumWindows + kBufferAlignment);
    const size_t misalignment = (size_t)((uintptr_t)_bytes.Data() % kBufferAlignment);
    _windows = _bytes + (misalignment ? kBufferAlignment - misalignment : 0);
  }
  const unsigned w = LeastRecent();
  const UInt64 wanted = offset + (ahead > length ? ahead : length) - start;
  const UInt64 left = imageSize - start;
  size_t size = (size_t)(wanted < kWindowSize ? wanted : kWindowSize);
  if (left < size)
    size = (size_t)left;
  _held[w] = 0;
  _lastUse[w] = 0;
  if (stream->Seek((Int64)start, NPlatform::kFileBegin, nullptr) != S_OK ||
      ReadUpTo(stream, _windows + (size_t)w * kWindowSize, &size) != S_OK)
    return nullptr;
  _start[w] = start;
  _held[w] = (UInt32)size;
  return Find(offset, length);
}

// A view takes no bytes until they are looked at, so it spans far more
// than a buffer would. Views start on a grid of their own size, so that
// ranges met in any order find the one view that holds them; one that
// spans two starts where it can. The range must lie in the image, as views
// end there.
const Byte *CReadAhead::FillView(UInt64 imageSize, UInt64 offset, UInt32 length) {
  if (offset > imageSize || imageSize - offset < length)
    return nullptr;
  UInt64 start = offset & ~(UInt64)(kViewSize - 1);
  if (offset + length - start > kViewSize)
    start = offset & ~(UInt64)(kViewAlignment - 1);
  if (offset + length - start > kViewSize)
    return nullptr;
  const unsigned w = LeastRecent();
  const UInt64 left = imageSize - start;
  const size_t size = (size_t)(left < kViewSize ? left : kViewSize);
  if (!_imageTried)
    MapImage();
  if (_image.Data()) {
    // The stretch left gives its pages back, or the image's view would
    // come to hold every page the walk looked at.
    if (_held[w])
      Leave(_start[w], _held[w]);
    Reenter(start, (UInt32)size);
    _start[w] = start;
    _held[w] = (UInt32)size;
    return Find(offset, length);
  }
  _held[w] = 0;
  _lastUse[w] = 0;
  if (!_views[w].Map(*_file, start, size))
    return nullptr;
  _start[w] = start;
  _held[w] = (UInt32)size;
  return Find(offset, length);
}

void CReadAhead::Leave(UInt64 start, UInt32 size) {
  if (_numLeft == kNumLeft)
    GiveBack();
  _left[_numLeft++] = {start, size};
}

// A stretch that only partly lies in the view entered still goes back
// whole when its turn comes: its pages in the view come back if looked at.
void CReadAhead::Reenter(UInt64 start, UInt32 size) {
  for (unsigned i = 0; i < _numLeft;) {
    const CStretch &s = _left[i];
    if (s.Start >= start && s.Start - start <= size && s.Size <= size - (s.Start - start))
      _left[i] = _left[--_numLeft];
    else
      i++;
  }
}

void CReadAhead::GiveBack() {
  // In order of place, so that stretches side by side go back in one call.
  std::sort(_left, _left + _numLeft, [](const CStretch &a, const CStretch &b) { return a.Start < b.Start; });
  for (unsigned i = 0; i < _numLeft;) {
    const UInt64 begin = _left[i].Start;
    UInt64 end = begin + _left[i].Size;
    for (i++; i < _numLeft && _left[i].Start <= end; i++)
      end = std::max<UInt64>(end, _left[i].Start + _left[i].Size);
    NPlatform::FileView::Discard(_image.Data() + begin, (size_t)(end - begin));
  }
  _numLeft = 0;
}

// Views end at the image's end, so the image's view does too; where it
// cannot be had, each window is a view of its own.
void CReadAhead::MapImage() {
  _imageTried = true;
  if (!NPlatform::FileView::CanHoldWhole(_file->Size()) || !_image.Map(*_file, 0, (size_t)_file->Size()))
    return;
  // An image the walk reads in then lies in pages that each map in one
  // step, where 4 KiB ones cost the walk a third of its time to map and
  // give back.
  NPlatform::FileView::PreferLargePages(_image.Data(), _image.Size());
}

HRESULT CReadAhead::Read(IInStream *stream, UInt64 imageSize, UInt64 offset, UInt32 length, Byte *dest,
                         UInt32 ahead) {
  const Byte *p = Find(offset, length);
  if (!p && (ahead != 0 || _file))
    p = Fill(stream, imageSize, offset, length, ahead);
  if (!p)
    return ReadDirect(stream, offset, length, dest);
  std::memcpy(dest, p, length);
  return S_OK;
}

HRESULT CReadAhead::View(IInStream *stream, UInt64 imageSize, UInt64 offset, UInt32 length, CByteBuffer &dest,
                         const Byte *&p, UInt32 ahead) {
  p = Find(offset, length);
  if (!p)
    p = Fill(stream, imageSize, offset, length, ahead);
  if (p)
    return S_OK;
  dest.Alloc(length);
  p = dest;
  return ReadDirect(stream, offset, length, dest);
}

void CReadAhead::Prefetch(UInt64 offset, UInt32 length) const {
  if (!_file)
    return;
  const unsigned w = Holder(offset, length);
  if (w == NumSlots())
    return;
  const Byte *p = WindowBytes(w) + (offset - _start[w]);
  for (UInt32 line = 0; line < length; line += kCacheLine)
    NPlatform::Prefetch(p + line);
}

void CReadAhead::Free() {
  // Unmapping the image gives back every page, those left included.
  _numLeft = 0;
  _image.Unmap();
  _imageTried = false;
  _file = nullptr;
  for (NPlatform::FileView &view : _views)
    view.Unmap();
  for (unsigned w = 0; w < kNumSlots; w++) {
    _held[w] = 0;
    _lastUse[w] = 0;
  }
  _bytes.Free();
  _windows = nullptr;
  _uses = 0;
  _last = 0;
}

}  // namespace NUdf
}  // namespace NArchive
