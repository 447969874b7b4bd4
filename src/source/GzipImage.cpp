// gzip (RFC 1952), one member or several: the first pass inflates it all,
// checking each member's CRC and size, and keeps a checkpoint at deflate
// block boundaries with the 32 KiB window that inflating on from there
// needs.
#include <zlib.h>

#include <cstring>
#include <vector>

#include "CheckpointedImage.h"
#include "CompressedFormats.h"
#include "CompressedLayout.h"

namespace source {

namespace {

namespace L = layout::gzip;

const size_t kInput = 256u << 10;
// A checkpoint every MiB of decoded bytes at first; at most this many,
// so that their windows take 16 MiB however long the image.
const uint64_t kFirstSpacing = 1u << 20;
const size_t kMostCheckpoints = 512;
const size_t kIdleCursors = 4;

struct Point {
  uint64_t in = 0;   // first byte not yet consumed
  int bits = 0;      // bits of the byte before it still to be consumed
  uint64_t out = 0;  // decoded bytes before the point
  std::vector<uint8_t> window;
};

bool IsMember(const ImageSource &file, uint64_t at) {
  uint8_t m[3];
  return file.ReadExactAt(at, m, sizeof m) && m[0] == L::kId1 && m[1] == L::kId2 && m[2] == L::kMethodDeflate;
}

// Whether nothing but zeros follows at: what some writers pad with.
bool OnlyZerosFrom(const ImageSource &file, uint64_t at) {
  uint8_t buf[4096];
  const uint64_t size = file.Size();
  while (at < size) {
    const size_t n = (size_t)std::min<uint64_t>(sizeof buf, size - at);
    if (!file.ReadExactAt(at, buf, n))
      return false;
    for (size_t i = 0; i < n; i++)
      if (buf[i] != 0)
        return false;
    at += n;
  }
  return true;
}

std::string ZlibWhy(const z_stream &z, int rc) {
  return z.msg ? z.msg : rc == Z_MEM_ERROR ? "out of memory" : "invalid data";
}

class GzipCursor : public Cursor {
 public:
  GzipCursor(const ImageSource &file, const std::vector<Point> &points) : _file(file), _points(points), _in(kInput) {}
  ~GzipCursor() override {
    if (_started)
      inflateEnd(&_z);
  }

  bool Start(size_t i, std::string *reason) {
    const Point &p = _points[i];
    _next = p.in;
    if (inflateInit2(&_z, -15) != Z_OK) {
      *reason = "gzip: cannot start inflating";
      return false;
    }
    _started = true;
    if (p.bits) {
      uint8_t last;
      if (!_file.ReadExactAt(p.in - 1, &last, 1)) {
        *reason = "gzip: cannot read the compressed file";
        return false;
      }
      inflatePrime(&_z, p.bits, last >> (8 - p.bits));
    }
    if (!p.window.empty())
      inflateSetDictionary(&_z, p.window.data(), (uInt)p.window.size());
    return true;
  }

 protected:
  int64_t Produce(uint8_t *out, size_t count, std::string *reason) override {
    _z.next_out = out;
    _z.avail_out = (uInt)count;
    while (!_ended && _z.avail_out == count) {
      if (_z.avail_in == 0) {
        const int64_t n = _file.ReadAt(_next, _in.data(), _in.size());
        if (n <= 0) {
          *reason = "gzip: the compressed data is cut short";
          return -1;
        }
        _next += (uint64_t)n;
        _z.next_in = _in.data();
        _z.avail_in = (uInt)n;
      }
      const int rc = inflate(&_z, Z_NO_FLUSH);
      if (rc == Z_STREAM_END) {
        // In raw mode the member's trailer is still to be passed over;
        // the next member, if any, starts with its header.
        uint64_t at = _next - _z.avail_in + (_raw ? L::kTrailer : 0);
        _z.avail_in = 0;
        if (IsMember(_file, at)) {
          inflateReset2(&_z, 31);
          _raw = false;
          _next = at;
        } else {
          _ended = true;
        }
      } else if (rc != Z_OK) {
        *reason = "gzip: " + ZlibWhy(_z, rc);
        return -1;
      }
    }
    return (int64_t)(count - _z.avail_out);
  }

 private:
  const ImageSource &_file;
  const std::vector<Point> &_points;
  z_stream _z{};
  bool _started = false;
  bool _raw = true;
  bool _ended = false;
  uint64_t _next = 0;
  std::vector<uint8_t> _in;
};

using GzipImage = PointsImage<Point, GzipCursor>;

}  // namespace

Opened OpenGzip(std::shared_ptr<const ImageSource> file, std::string *reason, const PassProgress &progress,
                const DecodeLimits &limits) {
  const uint64_t fileSize = file->Size();
  if (fileSize < L::kMinimumMember) {
    *reason = "gzip: the file is cut short";
    return nullptr;
  }
  z_stream z{};
  if (inflateInit2(&z, 31) != Z_OK) {
    *reason = "gzip: cannot start inflating";
    return nullptr;
  }
  std::vector<uint8_t> in(kInput), out(kInput);
  CheckpointList<Point> points(kFirstSpacing, kMostCheckpoints);
  ProgressSteps steps(progress, fileSize);
  uint64_t next = 0, total = 0;
  std::string why;
  for (;;) {
    if (z.avail_in == 0) {
      const int64_t n = file->ReadAt(next, in.data(), in.size());
      if (n <= 0) {
        why = "gzip: the compressed data is cut short";
        break;
      }
      next += (uint64_t)n;
      z.next_in = in.data();
      z.avail_in = (uInt)n;
      steps.At(next);
    }
    z.next_out = out.data();
    z.avail_out = (uInt)out.size();
    const int rc = inflate(&z, Z_BLOCK);
    total += out.size() - z.avail_out;
    if (total > limits.maxDecoded) {
      why = "gzip: more than " + std::to_string(limits.maxDecoded) + " decoded bytes";
      break;
    }
    if (rc == Z_STREAM_END) {
      const uint64_t at = next - z.avail_in;
      if (at == fileSize || OnlyZerosFrom(*file, at))
        break;
      if (!IsMember(*file, at)) {
        why = "gzip: bytes after the last member that are not one";
        break;
      }
      inflateReset(&z);
      continue;
    }
    if (rc != Z_OK) {
      why = "gzip: " + ZlibWhy(z, rc);
      break;
    }
    // At the end of the header or of a block that is not the member's last.
    if ((z.data_type & 128) && !(z.data_type & 64) && points.Due(total)) {
      Point p;
      p.in = next - z.avail_in;
      p.bits = z.data_type & 7;
      p.out = total;
      p.window.resize(L::kWindow);
      uInt have = 0;
      inflateGetDictionary(&z, p.window.data(), &have);
      p.window.resize(have);
      points.Add(total, std::move(p));
    }
  }
  inflateEnd(&z);
  if (!why.empty()) {
    *reason = why;
    return nullptr;
  }
  if (total == 0 || points.Points().empty()) {
    *reason = "gzip: holds no bytes";
    return nullptr;
  }
  steps.Done();
  // The first checkpoint is at the start of the first member's data.
  return std::make_shared<GzipImage>(std::move(file), total, std::move(points.Points()), kIdleCursors);
}

}  // namespace source
