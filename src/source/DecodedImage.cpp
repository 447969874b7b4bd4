/*
 * Serves reads of a decoded image by cutting them at window boundaries and copying each piece from
 * a cached window, decoding the window first when no slot holds it. One mutex guards the slots and
 * the use clock, but decoding and the copy to the reader run outside it; meanwhile the loading
 * flag or the reader count keeps the slot from being reused. Keep puts an already decoded window
 * into the same slots. A failed decode is noted per thread together with its image, which is how
 * LastReadFailure finds it.
 */
#include "DecodedImage.h"

#include <algorithm>
#include <cstring>

#include "../support/DiagnosticLog.h"

namespace source {

namespace {
thread_local const ImageSource *tFailedImage = nullptr;
thread_local std::string tLastFailure;
}  // namespace

void NoteReadFailure(const ImageSource *image, const std::string &reason) {
  tFailedImage = image;
  tLastFailure = reason;
  WriteLog("compressed image: %s", reason.c_str());
}

// The pointer is only compared, never followed. A later failure on the same thread replaces the
// note, but a successful read does not clear it.
std::string LastReadFailure(const ImageSource &image) { return tFailedImage == &image ? tLastFailure : std::string(); }

DecodedImage::DecodedImage(std::shared_ptr<const ImageSource> file, uint64_t size, uint32_t window)
    : _file(std::move(file)), _size(size), _window(window) {
  // Two slots at least, so that a read across two windows holds both.
  _slots.resize(std::max<size_t>(2, kWindowCacheBytes / window));
}

int64_t DecodedImage::ReadAt(uint64_t offset, void *buffer, size_t count) const {
  if (offset >= _size)
    return 0;
  // A read across the end is cut short: with _size 5000, offset 4096 and count 2048, 904 bytes
  // remain.
  count = (size_t)std::min<uint64_t>(count, _size - offset);
  uint8_t *dest = static_cast<uint8_t *>(buffer);
  size_t done = 0;
  while (done < count) {
    const uint64_t at = offset + done;
    const uint64_t w = at / _window;
    const size_t within = (size_t)(at % _window);
    // With windows of 65536, a read of 100 bytes at 65500 takes 36 bytes from window 0, then 64
    // from window 1.
    const size_t n = std::min(count - done, (size_t)_window - within);
    if (!CopyWindow(w, within, dest + done, n))
      return -1;
    done += n;
  }
  return (int64_t)count;
}

void DecodedImage::Keep(uint64_t offset, const uint8_t *bytes, size_t count) const {
  const uint64_t w = offset / _window;
  std::lock_guard<std::mutex> hold(_lock);
  Slot *victim = nullptr;
  for (Slot &s : _slots) {
    if (s.window == w)
      return;
    // The least recently used idle slot goes first; one never filled has used 0 and so comes
    // before those in use.
    if (!s.loading && s.readers == 0 && (!victim || s.used < victim->used))
      victim = &s;
  }
  if (!victim)
    return;
  if (!victim->bytes)
    victim->bytes.reset(new uint8_t[_window]);
  // Copied under the lock: no reader can see the slot half filled.
  std::memcpy(victim->bytes.get(), bytes, count);
  victim->window = w;
  victim->used = ++_clock;
}

bool DecodedImage::CopyWindow(uint64_t w, size_t within, uint8_t *dest, size_t count) const {
  const uint64_t start = w * _window;
  const size_t length = (size_t)std::min<uint64_t>(_window, _size - start);
  std::unique_lock<std::mutex> hold(_lock);
  for (;;) {
    Slot *found = nullptr;
    for (Slot &s : _slots)
      if (s.window == w)
        found = &s;
    if (found && found->loading) {
      // The search starts over after the wait, since a failed decode clears the slot's window and
      // this reader must then decode it itself.
      _loaded.wait(hold);
      continue;
    }
    if (found) {
      found->readers++;
      found->used = ++_clock;
      hold.unlock();
      std::memcpy(dest, found->bytes.get() + within, count);
      hold.lock();
      found->readers--;
      return true;
    }
    Slot *victim = nullptr;
    for (Slot &s : _slots)
      if (!s.loading && s.readers == 0 && (!victim || s.used < victim->used))
        victim = &s;
    std::string reason;
    if (!victim) {
      // Every slot is in use by another reader: decode for this read alone.
      hold.unlock();
      std::unique_ptr<uint8_t[]> own(new uint8_t[length]);
      if (!DecodeWindow(start, own.get(), length, &reason)) {
        NoteReadFailure(this, reason);
        return false;
      }
      std::memcpy(dest, own.get() + within, count);
      return true;
    }
    // Tagged before the lock is released, so that others asking for w find the slot and wait.
    victim->window = w;
    victim->loading = true;
    if (!victim->bytes)
      victim->bytes.reset(new uint8_t[_window]);
    hold.unlock();
    const bool ok = DecodeWindow(start, victim->bytes.get(), length, &reason);
    hold.lock();
    victim->loading = false;
    _loaded.notify_all();
    if (!ok) {
      victim->window = UINT64_MAX;
      victim->used = 0;
      hold.unlock();
      NoteReadFailure(this, reason);
      return false;
    }
    victim->used = ++_clock;
    // Copied on the next turn, pinned like any other found slot.
  }
}

}  // namespace source
