// Metadata reads through a few read-ahead windows. A directory's File
// Entries tend to lie side by side, but a depth-first walk comes back to
// each directory after its subdirectories, so one window per level of the
// walk keeps the runs in use. Each fill reads what its caller expects to
// use, so no window copies bytes that no one asks for. Where the caller
// lends the image's file, the windows are views of it instead, and nothing
// is copied at all: stretches of one view of the whole image where the
// address space has room, so that moving a window costs no mapping call.
#pragma once

#include "../common/OwnedBuffer.h"
#include "../platform/FileView.h"
#include "../stream/StreamInterfaces.h"

namespace NArchive {
namespace NUdf {

class CReadAhead {
 public:
  static const UInt32 kWindowSize = (UInt32)1 << 16;
  static const unsigned kNumWindows = 8;
  // Views cost nothing while they sit, but the pages looked at count in
  // the process while mapped: enough small ones for the walk to hop among
  // the regions a mastering tool filled in another order, few enough that
  // they hold no more than 4 MiB (at 32 of 1 MiB they held 19 MiB of a
  // 100,000-file volume, as much again as the rest of the open).
  static const unsigned kNumViews = 16;

  // The image's file, open until Free; null to read through the stream.
  void SetFile(const NPlatform::PositionalFile *file) { _file = file; }

  // The bytes [offset, offset + length) of the image, read as the stream
  // gives them: from a window, filled first when none holds them, or
  // straight from the stream into dest when a window cannot. ahead is how
  // many bytes from offset are worth reading now (at least length is read);
  // 0 reads only the range, and straight into dest where no window holds it.
  HRESULT Read(IInStream *stream, UInt64 imageSize, UInt64 offset, UInt32 length, Byte *dest,
               UInt32 ahead = kWindowSize);
  // As Read, but p points at the bytes: into a window, or into dest, which
  // is allocated for them when no window holds them.
  HRESULT View(IInStream *stream, UInt64 imageSize, UInt64 offset, UInt32 length, CByteBuffer &dest,
               const Byte *&p, UInt32 ahead = kWindowSize);
  // Asks for the bytes [offset, offset + length) to be brought near, where
  // a view already holds them; nothing otherwise.
  void Prefetch(UInt64 offset, UInt32 length) const;
  void Free();

 private:
  // Views move along the image in steps that every system can map at.
  static const UInt32 kViewAlignment = (UInt32)1 << 16;
  static const UInt32 kViewSize = (UInt32)1 << 18;
  static const unsigned kNumSlots = kNumViews > kNumWindows ? kNumViews : kNumWindows;

  const NPlatform::PositionalFile *_file = nullptr;
  // All of the image where the system allows, and then the views are
  // stretches of it whose pages are given back as they are left, instead
  // of mappings of their own.
  NPlatform::FileView _image;
  bool _imageTried = false;
  // Stretches left whose pages are not given back yet: they go back eight
  // at a time, in one call per run of them, since a call costs about as
  // much again as the pages it gives back. At most 2 MiB more are held.
  static const unsigned kNumLeft = 8;
  struct CStretch {
    UInt64 Start;
    UInt32 Size;
  };
  CStretch _left[kNumLeft] = {};
  unsigned _numLeft = 0;
  NPlatform::FileView _views[kNumViews];
  CByteBuffer _bytes;
  Byte *_windows = nullptr;  // kNumWindows windows of kWindowSize bytes, inside _bytes
  // Per window, or per view where there is a file.
  UInt64 _start[kNumSlots] = {};
  UInt32 _held[kNumSlots] = {};
  UInt64 _lastUse[kNumSlots] = {};
  UInt64 _uses = 0;
  unsigned _last = 0;  // the slot Find found last

  unsigned NumSlots() const { return _file ? kNumViews : kNumWindows; }
  const Byte *WindowBytes(unsigned w) const;
  unsigned LeastRecent() const;
  bool Holds(unsigned w, UInt64 offset, UInt32 length) const;
  // The slot that holds the range, or NumSlots().
  unsigned Holder(UInt64 offset, UInt32 length) const;
  // The window bytes of the range, or null.
  const Byte *Find(UInt64 offset, UInt32 length);
  const Byte *Fill(IInStream *stream, UInt64 imageSize, UInt64 offset, UInt32 length, UInt32 ahead);
  const Byte *FillView(UInt64 imageSize, UInt64 offset, UInt32 length);
  void MapImage();
  void Leave(UInt64 start, UInt32 size);
  // Keeps the stretches left inside [start, start + size), entered again.
  void Reenter(UInt64 start, UInt32 size);
  void GiveBack();
};

}  // namespace NUdf
}  // namespace NArchive
