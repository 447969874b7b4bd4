// Metadata reads through a few read-ahead windows. A directory's File
// Entries lie side by side, but a depth-first walk comes back to each
// directory after its subdirectories, so one window per level of the walk
// keeps the runs in use.
#pragma once

#include "../common/MyBuffer.h"
#include "../stream/StreamInterfaces.h"

namespace NArchive {
namespace NUdf {

class CReadAhead {
 public:
  static const UInt32 kWindowSize = (UInt32)1 << 16;
  static const unsigned kNumWindows = 8;

  // The bytes [offset, offset + length) of the image, read as the stream
  // gives them: from a window, filled first when none holds them, or
  // straight from the stream into dest when a window cannot.
  HRESULT Read(IInStream *stream, UInt64 imageSize, UInt64 offset, UInt32 length, Byte *dest);
  // As Read, but p points at the bytes: into a window, or into dest, which
  // is allocated for them when no window holds them.
  HRESULT View(IInStream *stream, UInt64 imageSize, UInt64 offset, UInt32 length, CByteBuffer &dest,
               const Byte *&p);
  void Free();

 private:
  CByteBuffer _bytes;
  Byte *_windows = nullptr;  // kNumWindows windows of kWindowSize bytes, inside _bytes
  UInt64 _start[kNumWindows] = {};
  UInt32 _held[kNumWindows] = {};
  UInt64 _lastUse[kNumWindows] = {};
  UInt64 _uses = 0;

  // The window bytes of the range, or null.
  const Byte *Find(UInt64 offset, UInt32 length);
  const Byte *Fill(IInStream *stream, UInt64 imageSize, UInt64 offset, UInt32 length);
};

}  // namespace NUdf
}  // namespace NArchive
