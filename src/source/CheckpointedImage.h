// A compressed stream read from checkpoints: places in the decoded bytes
// where decoding can start, found on the first pass. A window is decoded
// from the nearest checkpoint before it, or by a decoder that an earlier
// read left idle between that checkpoint and the window, so that reading
// on from where a read stopped never starts over.
#pragma once

#include <condition_variable>
#include <list>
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
// Windows passed over on the way to a read that are kept in the cache: the
// readers look around the end of an image, up to 8 MiB before it, for
// anchors and a last session.
const unsigned kKeptBehind = 48;
// How many windows make a long way, whose end is worth keeping.
const unsigned kLongWay = 4 * kKeptBehind;
// Blocks that a decoder must know every one of to read on (xz, bzip2):
// more than any disc image is cut into (a 128 GB disc in 64 KiB blocks is
// 2^21), so that a file of countless tiny ones is refused.
const size_t kMostBlocks = 1u << 22;

class CheckpointedImage : public DecodedImage {
 public:
  // checkpoints: decoded offsets, ascending, the first 0. idle: how many
  // decoders may be kept between reads (each holds its format's state).
  CheckpointedImage(std::shared_ptr<const ImageSource> file, uint64_t size, std::vector<uint64_t> checkpoints,
                    size_t idle);

 protected:
  // A decoder at checkpoint i; null with *reason.
  virtual std::unique_ptr<Cursor> CursorAt(size_t i, std::string *reason) const = 0;

 private:
  // A decode under way, from a decoded offset to the window it is for.
  struct Flight {
    uint64_t from, to;
  };
  // A window a reader waits for while a flight passes it.
  struct Want {
    uint64_t offset;
    uint8_t *out;
    size_t count;
    bool done;
  };
  bool DecodeWindow(uint64_t offset, uint8_t *out, size_t count, std::string *reason) const override;
  // Gives a window passed over to the readers waiting for it.
  void HandOver(uint64_t offset, const uint8_t *bytes, size_t count) const;
  bool Decode(size_t i, uint64_t offset, uint8_t *out, size_t count, std::unique_ptr<Cursor> &cursor,
              std::string *reason) const;
  // All count bytes from cursor, or false with *reason.
  static bool Fill(Cursor &cursor, uint8_t *out, size_t count, std::string *reason);
  std::unique_ptr<Cursor> TakeCursorLocked(uint64_t from, uint64_t to) const;
  // Whether a decode under way passes offset and keeps its window.
  bool PassesLocked(uint64_t offset) const;
  // Ends a flight, keeping its cursor idle when it is still good.
  void Land(std::list<Flight>::iterator flight, std::unique_ptr<Cursor> cursor) const;

  const std::vector<uint64_t> _checkpoints;
  const size_t _maxIdle;
  mutable std::mutex _idleLock;
  mutable std::condition_variable _landed;
  mutable std::vector<std::unique_ptr<Cursor>> _idle;  // oldest first
  mutable std::list<Flight> _flights;
  mutable std::vector<Want *> _wants;
};

// A checkpointed image whose checkpoints are a format's points, each with
// the decoded offset `out` it stands at, read by a format's cursor made as
// CursorType(file, points) and started at point i by Start(i, reason).
template <class Point, class CursorType>
class PointsImage : public CheckpointedImage {
 public:
  PointsImage(std::shared_ptr<const ImageSource> file, uint64_t size, std::vector<Point> points, size_t idle)
      : CheckpointedImage(std::move(file), size, StartsOf(points), idle), _points(std::move(points)) {}

 protected:
  std::unique_ptr<Cursor> CursorAt(size_t i, std::string *reason) const override {
    auto cursor = std::make_unique<CursorType>(*_file, _points);
    cursor->position = _points[i].out;
    if (!cursor->Start(i, reason))
      return nullptr;
    return cursor;
  }
  const std::vector<Point> _points;

 private:
  static std::vector<uint64_t> StartsOf(const std::vector<Point> &points) {
    std::vector<uint64_t> starts;
    starts.reserve(points.size());
    for (const Point &p : points)
      starts.push_back(p.out);
    return starts;
  }
};

// The last windows of a stream, gathered as a first pass decodes it and
// then put in the image's cache, where the readers look first: anchors
// and last sessions lie at an image's end, and a stream without
// checkpoints near it would be decoded through again to reach them.
class TailWindows {
 public:
  // start: the decoded offset of the first byte added.
  explicit TailWindows(uint64_t start = 0) : _start(start), _at(start) {}
  void Add(const uint8_t *bytes, size_t count);
  // Keeps the whole windows gathered, the stream being total bytes long.
  void HandTo(const DecodedImage &image, uint64_t total) const;

 private:
  struct Window {
    uint64_t index = UINT64_MAX;
    std::vector<uint8_t> bytes;
  };
  const uint64_t _start;
  uint64_t _at;
  std::vector<Window> _ring = std::vector<Window>(kKeptBehind);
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
