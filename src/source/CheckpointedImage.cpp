#include "CheckpointedImage.h"

#include <algorithm>

namespace source {

CheckpointedImage::CheckpointedImage(std::shared_ptr<const ImageSource> file, uint64_t size,
                                     std::vector<uint64_t> checkpoints, size_t idle)
    : DecodedImage(std::move(file), size, kStreamWindow), _checkpoints(std::move(checkpoints)), _maxIdle(idle) {}

std::unique_ptr<Cursor> CheckpointedImage::TakeCursor(uint64_t from, uint64_t to) const {
  std::lock_guard<std::mutex> hold(_idleLock);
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

void CheckpointedImage::KeepCursor(std::unique_ptr<Cursor> cursor) const {
  std::lock_guard<std::mutex> hold(_idleLock);
  if (_maxIdle == 0)
    return;
  if (_idle.size() >= _maxIdle)
    _idle.erase(_idle.begin());
  _idle.push_back(std::move(cursor));
}

bool CheckpointedImage::DecodeWindow(uint64_t offset, uint8_t *out, size_t count, std::string *reason) const {
  const size_t i = (size_t)(std::upper_bound(_checkpoints.begin(), _checkpoints.end(), offset) - _checkpoints.begin()) - 1;
  std::unique_ptr<Cursor> cursor = TakeCursor(_checkpoints[i], offset);
  if (!cursor) {
    cursor = CursorAt(i, reason);
    if (!cursor)
      return false;
  }
  // Decoded bytes before the window are passed over in the window itself.
  while (cursor->position < offset) {
    const size_t n = (size_t)std::min<uint64_t>(count, offset - cursor->position);
    const int64_t got = cursor->Read(out, n, reason);
    if (got < 0)
      return false;
    if (got == 0) {
      *reason = "the stream ends before the size its first pass found";
      return false;
    }
  }
  size_t done = 0;
  while (done < count) {
    const int64_t got = cursor->Read(out + done, count - done, reason);
    if (got < 0)
      return false;
    if (got == 0) {
      *reason = "the stream ends before the size its first pass found";
      return false;
    }
    done += (size_t)got;
  }
  KeepCursor(std::move(cursor));
  return true;
}

}  // namespace source
