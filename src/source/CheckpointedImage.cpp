/*
 * Decodes windows of a compressed stream by reading a cursor forward, from an idle one or a
 * checkpoint, to the window asked for. DecodeWindow picks the cursor and records a flight, Decode
 * then runs without _idleLock, and Land ends the flight and parks the cursor for the next read.
 * That lock guards the idle cursors, the flights and the wants; a reader whose window a long
 * flight will pass waits on _landed for HandOver to fill its buffer. TailWindows separately
 * gathers a first pass's last windows for the image's cache.
 */
#include "CheckpointedImage.h"

#include <algorithm>
#include <cstring>

namespace source {

CheckpointedImage::CheckpointedImage(std::shared_ptr<const ImageSource> file, uint64_t size,
                                     std::vector<uint64_t> checkpoints, size_t idle)
    : DecodedImage(std::move(file), size, kStreamWindow), _checkpoints(std::move(checkpoints)), _maxIdle(idle) {}

// Needs _idleLock held. Takes the cursor furthest on within from..to, which leaves the least to
// decode, and removes it from the list so that one reader alone moves it.
std::unique_ptr<Cursor> CheckpointedImage::TakeCursorLocked(uint64_t from, uint64_t to) const {
  size_t best = _idle.size();
  for (size_t i = 0; i < _idle.size(); i++) {
    const uint64_t p = _idle[i]->position;
    if (p >= from && p <= to && (best == _idle.size() || p > _idle[best]->position))
      best = i;
  }
  if (best == _idle.size())
    return nullptr;
  std::unique_ptr<Cursor> taken = std::move(_idle[best]);
  _idle.erase(_idle.begin() + (std::ptrdiff_t)best);
  return taken;
}

// These tests mirror the ones Decode makes before it keeps a window, so change them together. With
// 256 KiB windows, a flight from 0 to 60 MiB is long (over 48 MiB) and passes 50 MiB, but not 40
// MiB, which is more than 12 MiB short of its end.
bool CheckpointedImage::PassesLocked(uint64_t offset) const {
  for (const Flight &f : _flights)
    if (f.from <= offset && offset < f.to && f.to - offset <= kKeptBehind * (uint64_t)Window() &&
        f.to - f.from > kLongWay * (uint64_t)Window())
      return true;
  return false;
}

void CheckpointedImage::Land(std::list<Flight>::iterator flight, std::unique_ptr<Cursor> cursor) const {
  std::lock_guard<std::mutex> hold(_idleLock);
  _flights.erase(flight);
  if (cursor && _maxIdle > 0) {
    if (_idle.size() >= _maxIdle)
      _idle.erase(_idle.begin());
    _idle.push_back(std::move(cursor));
  }
  _landed.notify_all();
}

bool CheckpointedImage::DecodeWindow(uint64_t offset, uint8_t *out, size_t count, std::string *reason) const {
  // upper_bound finds the first checkpoint after offset, so the one before it is at or below. With
  // checkpoints 0, 100, 200 and offset 100 it gives 2, hence i = 1; the first being 0 keeps i from
  // going below zero.
  const size_t i = (size_t)(std::upper_bound(_checkpoints.begin(), _checkpoints.end(), offset) - _checkpoints.begin()) - 1;
  std::unique_ptr<Cursor> cursor;
  std::list<Flight>::iterator flight;
  {
    std::unique_lock<std::mutex> hold(_idleLock);
    for (;;) {
      cursor = TakeCursorLocked(_checkpoints[i], offset);
      // A decoder on its way past this window hands it over: wait for that
      // rather than decode the same stretch twice.
      if (cursor || !PassesLocked(offset))
        break;
      // The want lives on this stack, so it must leave _wants under the lock before the scope
      // ends. If the flight lands without filling it, the loop looks for a cursor again.
      Want want{offset, out, count, false};
      _wants.push_back(&want);
      while (!want.done && PassesLocked(offset))
        _landed.wait(hold);
      _wants.erase(std::find(_wants.begin(), _wants.end(), &want));
      if (want.done)
        return true;
    }
    flight = _flights.insert(_flights.end(), Flight{cursor ? cursor->position : _checkpoints[i], offset});
  }
  const bool ok = Decode(i, offset, out, count, cursor, reason);
  // Runs after a failure too, or waiting readers would never wake; a failed cursor is dropped.
  Land(flight, ok ? std::move(cursor) : nullptr);
  return ok;
}

bool CheckpointedImage::Decode(size_t i, uint64_t offset, uint8_t *out, size_t count, std::unique_ptr<Cursor> &cursor,
                               std::string *reason) const {
  if (!cursor) {
    cursor = CursorAt(i, reason);
    if (!cursor)
      return false;
  }
  // Windows before this one are decoded in its place and passed over. At
  // the end of a long way the last few are kept, since a read often comes
  // back a little way, and a short way is cheap to go again.
  const bool longWay = offset - cursor->position > kLongWay * (uint64_t)Window();
  while (cursor->position < offset) {
    const uint64_t at = cursor->position;
    const bool whole = at % Window() == 0 && offset - at >= Window();
    const size_t n = whole ? Window() : (size_t)std::min<uint64_t>(count, offset - at);
    if (!Fill(*cursor, out, n, reason))
      return false;
    if (longWay && whole && offset - at <= kKeptBehind * (uint64_t)Window()) {
      Keep(at, out, n);
      HandOver(at, out, n);
    }
  }
  return Fill(*cursor, out, count, reason);
}

void CheckpointedImage::HandOver(uint64_t offset, const uint8_t *bytes, size_t count) const {
  std::lock_guard<std::mutex> hold(_idleLock);
  for (Want *w : _wants)
    if (w->offset == offset && !w->done && w->count <= count) {
      // Copied at once, because Decode overwrites its buffer with the next window.
      std::memcpy(w->out, bytes, w->count);
      w->done = true;
      _landed.notify_all();
    }
}

bool CheckpointedImage::Fill(Cursor &cursor, uint8_t *out, size_t count, std::string *reason) {
  size_t done = 0;
  while (done < count) {
    const int64_t got = cursor.Read(out + done, count - done, reason);
    if (got < 0)
      return false;
    // Read may give fewer bytes than asked, but zero means the end.
    if (got == 0) {
      *reason = "the stream ends before the size its first pass found";
      return false;
    }
    done += (size_t)got;
  }
  return true;
}

}  // namespace source

namespace source {

void TailWindows::Add(const uint8_t *bytes, size_t count) {
  while (count > 0) {
    const uint64_t index = _at / kStreamWindow;
    const size_t within = (size_t)(_at % kStreamWindow);
    const size_t n = std::min(count, (size_t)kStreamWindow - within);
    Window &w = _ring[(size_t)(index % _ring.size())];
    // The slot still holds a window from a whole ring earlier: window 48 takes over slot 0.
    if (w.index != index) {
      w.index = index;
      w.bytes.resize(kStreamWindow);
    }
    std::memcpy(w.bytes.data() + within, bytes, n);
    bytes += n;
    count -= n;
    _at += n;
  }
}

void TailWindows::HandTo(const DecodedImage &image, uint64_t total) const {
  for (const Window &w : _ring) {
    const uint64_t offset = w.index * (uint64_t)kStreamWindow;
    // Only windows gathered from their first byte to their last.
    if (w.index == UINT64_MAX || offset < _start || offset >= _at)
      continue;
    // The last window may be short: of 600 KiB in all, window 2 starts at 512 KiB and has 88 KiB.
    const uint64_t length = std::min<uint64_t>(kStreamWindow, total - offset);
    if (offset + length <= _at)
      image.Keep(offset, w.bytes.data(), (size_t)length);
  }
}

}  // namespace source
