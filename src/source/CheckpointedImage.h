// A compressed stream read from checkpoints: places in the decoded bytes
// where decoding can start, found on the first pass. A window is decoded
// from the nearest checkpoint before it, or by a decoder that an earlier
// read left idle between that checkpoint and the window, so that reading
// on from where a read stopped never starts over.
#pragma once

#include <memory>
#include <mutex>
#include <vector>

#include "DecodedImage.h"

namespace source {

// A decoder at a place in the decoded bytes, reading on from there.
class Cursor {
 public:
  virtual ~Cursor() = default;
  // Up to count bytes; 0 only at the end of the decoded bytes; -1 with
  // *reason.
  int64_t Read(uint8_t *out, size_t count, std::string *reason) {
    const int64_t n = Produce(out, count, reason);
    if (n > 0)
      position += (uint64_t)n;
    return n;
  }
  uint64_t position = 0;

 protected:
  virtual int64_t Produce(uint8_t *out, size_t count, std::string *reason) = 0;
};

// The decoded bytes stream formats cache windows of.
const uint32_t kStreamWindow = 256u << 10;

class CheckpointedImage : public DecodedImage {
 public:
  // checkpoints: decoded offsets, ascending, the first 0. idle: how many
  // decoders may be kept between reads (each holds its format's state).
  CheckpointedImage(std::shared_ptr<const ImageSource> file, uint64_t size, std::vector<uint64_t> checkpoints,
                    size_t idle);
  size_t Checkpoints() const { return _checkpoints.size(); }

 protected:
  // A decoder at checkpoint i; null with *reason.
  virtual std::unique_ptr<Cursor> CursorAt(size_t i, std::string *reason) const = 0;

 private:
  bool DecodeWindow(uint64_t offset, uint8_t *out, size_t count, std::string *reason) const override;
  std::unique_ptr<Cursor> TakeCursor(uint64_t from, uint64_t to) const;
  void KeepCursor(std::unique_ptr<Cursor> cursor) const;

  const std::vector<uint64_t> _checkpoints;
  const size_t _maxIdle;
  mutable std::mutex _idleLock;
  mutable std::vector<std::unique_ptr<Cursor>> _idle;  // oldest first
};

// The checkpoints of a first pass, kept within a fixed count however long
// the stream: when the count is reached every other one is dropped and
// the spacing doubles.
template <class Point>
class CheckpointList {
 public:
  CheckpointList(uint64_t spacing, size_t most) : _spacing(spacing), _most(most) {}
  // Whether a checkpoint at decoded offset `at` is wanted.
  bool Due(uint64_t at) const { return _points.empty() || at >= _last + _spacing; }
  void Add(uint64_t at, Point point) {
    if (_points.size() >= _most) {
      std::vector<Point> kept;
      for (size_t i = 0; i < _points.size(); i += 2)
        kept.push_back(std::move(_points[i]));
      _points.swap(kept);
      _spacing *= 2;
    }
    _points.push_back(std::move(point));
    _last = at;
  }
  std::vector<Point> &Points() { return _points; }

 private:
  uint64_t _spacing;
  const size_t _most;
  uint64_t _last = 0;
  std::vector<Point> _points;
};

}  // namespace source
