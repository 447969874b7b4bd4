// zstd: the first pass decodes every frame, checking their checksums, and
// keeps a checkpoint at each frame's start and the image's last windows.
// A frame's state is its whole window (up to 128 MiB), too large to keep
// inside it, so a file of many frames (`zstd` on concatenated inputs, the
// seekable format, whose seek table is a skippable frame that decoding
// passes over) reads at random, a single-frame one from its start or from
// where an earlier read left off.
#ifdef DVD_HAVE_ZSTD

#include <zstd.h>

#include <cstring>
#include <vector>

#include "CheckpointedImage.h"
#include "CompressedFormats.h"
#include "CompressedLayout.h"

namespace source {

namespace {

const size_t kInput = 128u << 10;
const size_t kIdleCursors = 2;
const size_t kMostCheckpoints = 1u << 16;
// Windows up to 128 MiB, as the zstd tool decodes without --memory.
const int kWindowLogMax = 27;

struct Frame {
  uint64_t in = 0;
  uint64_t out = 0;
};

ZSTD_DCtx *NewContext() {
  ZSTD_DCtx *z = ZSTD_createDCtx();
  if (z)
    ZSTD_DCtx_setParameter(z, ZSTD_d_windowLogMax, kWindowLogMax);
  return z;
}

class ZstdCursor : public Cursor {
 public:
  ZstdCursor(const ImageSource &file, const std::vector<Frame> &frames)
      : _file(file), _frames(frames), _z(NewContext()), _in(kInput) {}
  ~ZstdCursor() override { ZSTD_freeDCtx(_z); }
  bool Start(size_t i, std::string *reason) {
    _next = _frames[i].in;
    if (!_z)
      *reason = "zstd: out of memory";
    return _z != nullptr;
  }

 protected:
  int64_t Produce(uint8_t *out, size_t count, std::string *reason) override {
    ZSTD_outBuffer o{out, count, 0};
    while (o.pos == 0) {
      if (_buffer.pos == _buffer.size) {
        const int64_t n = _file.ReadAt(_next, _in.data(), _in.size());
        if (n < 0) {
          *reason = "zstd: cannot read the compressed file";
          return -1;
        }
        if (n == 0) {
          if (_lastRc != 0) {
            *reason = "zstd: the last frame is cut short";
            return -1;
          }
          return 0;
        }
        _next += (uint64_t)n;
        _buffer = ZSTD_inBuffer{_in.data(), (size_t)n, 0};
      }
      _lastRc = ZSTD_decompressStream(_z, &o, &_buffer);
      if (ZSTD_isError(_lastRc)) {
        *reason = std::string("zstd: ") + ZSTD_getErrorName(_lastRc);
        return -1;
      }
    }
    return (int64_t)o.pos;
  }

 private:
  const ImageSource &_file;
  const std::vector<Frame> &_frames;
  ZSTD_DCtx *_z;
  uint64_t _next = 0;
  std::vector<uint8_t> _in;
  ZSTD_inBuffer _buffer{nullptr, 0, 0};
  size_t _lastRc = 0;
};

using ZstdImage = PointsImage<Frame, ZstdCursor>;

}  // namespace

Opened OpenZstd(std::shared_ptr<const ImageSource> file, std::string *reason, const PassProgress &progress,
                const DecodeLimits &limits) {
  const uint64_t fileSize = file->Size();
  ZSTD_DCtx *z = NewContext();
  if (!z) {
    *reason = "zstd: out of memory";
    return nullptr;
  }
  std::vector<uint8_t> in(kInput), out(ZSTD_DStreamOutSize());
  // A frame's start at most every so many decoded bytes: a decoder reads
  // on across frames, so frames between two checkpoints cost only time.
  CheckpointList<Frame> frames(1, kMostCheckpoints);
  frames.Add(0, Frame());
  uint64_t last = 0;  // decoded bytes at the last frame's end
  TailWindows tail;
  ProgressSteps steps(progress, fileSize);
  uint64_t next = 0, total = 0;
  size_t rc = 0;
  ZSTD_inBuffer buffer{in.data(), 0, 0};
  std::string why;
  for (;;) {
    if (buffer.pos == buffer.size) {
      const int64_t n = file->ReadAt(next, in.data(), in.size());
      if (n < 0) {
        why = "zstd: cannot read the compressed file";
        break;
      }
      if (n == 0) {
        if (rc != 0)
          why = "zstd: the last frame is cut short";
        break;
      }
      next += (uint64_t)n;
      buffer = ZSTD_inBuffer{in.data(), (size_t)n, 0};
      steps.At(next);
    }
    ZSTD_outBuffer o{out.data(), out.size(), 0};
    rc = ZSTD_decompressStream(z, &o, &buffer);
    if (ZSTD_isError(rc)) {
      why = std::string("zstd: ") + ZSTD_getErrorName(rc);
      break;
    }
    tail.Add(out.data(), o.pos);
    total += o.pos;
    if (total > limits.maxDecoded) {
      why = "zstd: more than " + std::to_string(limits.maxDecoded) + " decoded bytes";
      break;
    }
    // A frame is done and flushed: the next one starts where input stops.
    if (rc == 0 && total > last) {
      last = total;
      if (frames.Due(total))
        frames.Add(total, Frame{next - (buffer.size - buffer.pos), total});
    }
  }
  ZSTD_freeDCtx(z);
  if (!why.empty()) {
    *reason = why;
    return nullptr;
  }
  if (total == 0) {
    *reason = "zstd: holds no bytes";
    return nullptr;
  }
  std::vector<Frame> &points = frames.Points();
  if (points.back().out == total)
    points.pop_back();  // the end of the last frame, where nothing starts
  steps.Done();
  auto image = std::make_shared<ZstdImage>(std::move(file), total, std::move(points), kIdleCursors);
  tail.HandTo(*image, total);
  return image;
}

}  // namespace source

#endif
