// bzip2: every block decodes on its own, but libbz2 starts only at a
// stream's start, and blocks start at any bit. So each block is decoded
// as a stream of its own: a stream header, the block's bits moved to a
// byte boundary, and an end-of-stream mark whose combined CRC, for one
// block, is the block's CRC. The first pass finds the blocks by their
// 48-bit magic and decodes each that way, a few at once, which checks
// every block's CRC and leaves a checkpoint at each block's start.
#ifdef DVD_HAVE_BZ2

#include <bzlib.h>

#include <algorithm>
#include <cstring>
#include <thread>
#include <vector>

#include "CheckpointedImage.h"
#include "CompressedFormats.h"
#include "CompressedLayout.h"

namespace source {

namespace {

namespace L = layout::bzip2;

const uint64_t kMagicMask = (1ull << L::kMagicBits) - 1;
const size_t kIdleCursors = 4;
// Ends of a block tried when the magic is found inside a block's data
// too: a chance of 2^-48 a bit for real data, so more is a crafted file.
const unsigned kMostTries = 8;

struct Block {
  uint64_t bit = 0;  // of its magic in the file
  uint64_t end = 0;  // the bit after it
  uint64_t out = 0;
  unsigned level = 9;
};

// The most bytes a block of level takes in the file, with room to spare.
uint64_t MostBlockBytes(unsigned level) { return (uint64_t)level * L::kLevelBytes * 5 / 4 + 4096; }

class BitWriter {
 public:
  void Put(uint64_t value, unsigned bits) {
    while (bits--) {
      _acc = (uint8_t)(_acc << 1 | ((value >> bits) & 1));
      if (++_count == 8) {
        bytes.push_back(_acc);
        _count = 0;
        _acc = 0;
      }
    }
  }
  void Flush() {
    if (_count)
      Put(0, 8 - _count);
  }
  std::vector<uint8_t> bytes;

 private:
  uint8_t _acc = 0;
  unsigned _count = 0;
};

// The bits [bit, bit + n) of bytes that start at bit `base` of the file.
uint64_t BitsAt(const std::vector<uint8_t> &bytes, uint64_t base, uint64_t bit, unsigned n) {
  uint64_t v = 0;
  for (unsigned i = 0; i < n; i++) {
    const uint64_t b = bit + i - base;
    v = v << 1 | ((bytes[(size_t)(b / 8)] >> (7 - b % 8)) & 1);
  }
  return v;
}

// A stream holding only the block at [bit, end) of bytes read from the
// file's byte base / 8.
std::vector<uint8_t> BlockStream(const std::vector<uint8_t> &bytes, uint64_t base, uint64_t bit, uint64_t end,
                                 unsigned level) {
  BitWriter w;
  w.bytes.reserve((size_t)((end - bit) / 8 + 16));
  for (char c : L::kStreamMagic)
    w.Put((uint8_t)c, 8);
  w.Put('0' + level, 8);
  const uint32_t crc = (uint32_t)BitsAt(bytes, base, bit + L::kMagicBits, L::kCrcBits);
  uint64_t b = bit;
  for (; b < end && (b - base) % 8 != 0; b++)
    w.Put(BitsAt(bytes, base, b, 1), 1);
  for (; b + 8 <= end; b += 8)
    w.Put(bytes[(size_t)((b - base) / 8)], 8);
  for (; b < end; b++)
    w.Put(BitsAt(bytes, base, b, 1), 1);
  w.Put(L::kEndMagic, L::kMagicBits);
  w.Put(crc, L::kCrcBits);
  w.Flush();
  return w.bytes;
}

// The block stream being decoded, read by position.
class BlockDecoder {
 public:
  ~BlockDecoder() { Stop(); }
  bool Start(std::vector<uint8_t> stream) {
    Stop();
    _stream = std::move(stream);
    _z = bz_stream{};
    if (BZ2_bzDecompressInit(&_z, 0, 0) != BZ_OK)
      return false;
    _started = true;
    _stalled = 0;
    _z.next_in = (char *)_stream.data();
    _z.avail_in = (unsigned)_stream.size();
    return true;
  }
  // Bytes into out; *done at the block's end; -1 when it is not valid.
  int64_t Decode(uint8_t *out, size_t count, bool *done) {
    _z.next_out = (char *)out;
    _z.avail_out = (unsigned)std::min<size_t>(count, 1u << 30);
    const unsigned before = _z.avail_out;
    const int rc = BZ2_bzDecompress(&_z);
    *done = rc == BZ_STREAM_END;
    if (rc != BZ_OK && rc != BZ_STREAM_END)
      return -1;
    const unsigned produced = before - _z.avail_out;
    // Twice no output, no end and no input left: the block is cut short
    // (once happens when its last bytes were given out just before).
    _stalled = !*done && produced == 0 && _z.avail_in == 0 ? _stalled + 1 : 0;
    if (_stalled > 1)
      return -1;
    return produced;
  }

 private:
  void Stop() {
    if (_started)
      BZ2_bzDecompressEnd(&_z);
    _started = false;
  }
  std::vector<uint8_t> _stream;
  bz_stream _z{};
  bool _started = false;
  unsigned _stalled = 0;
};

// The bytes from the byte holding bit on, as many as a block can take.
bool ReadBlockBytes(const ImageSource &file, uint64_t bit, unsigned level, std::vector<uint8_t> *bytes,
                    uint64_t *base) {
  const uint64_t from = bit / 8;
  const uint64_t size = file.Size();
  if (from >= size)
    return false;
  const size_t n = (size_t)std::min<uint64_t>(MostBlockBytes(level) + 16, size - from);
  bytes->resize(n);
  *base = from * 8;
  return file.ReadExactAt(from, bytes->data(), n);
}

class Bzip2Cursor : public Cursor {
 public:
  Bzip2Cursor(const ImageSource &file, const std::vector<Block> &blocks) : _file(file), _blocks(blocks) {}

  bool Start(size_t i, std::string *reason) {
    _block = i;
    _finished = false;
    const Block &b = _blocks[i];
    std::vector<uint8_t> bytes;
    uint64_t base = 0;
    if (!ReadBlockBytes(_file, b.bit, b.level, &bytes, &base) || b.end - base > bytes.size() * 8) {
      *reason = "bzip2 block " + std::to_string(i) + ": cannot be read from the file";
      return false;
    }
    if (!_decoder.Start(BlockStream(bytes, base, b.bit, b.end, b.level))) {
      *reason = "bzip2: cannot start decoding";
      return false;
    }
    return true;
  }

 protected:
  int64_t Produce(uint8_t *out, size_t count, std::string *reason) override {
    for (;;) {
      if (_finished) {
        if (_block + 1 >= _blocks.size())
          return 0;
        if (!Start(_block + 1, reason))
          return -1;
      }
      const int64_t n = _decoder.Decode(out, count, &_finished);
      if (n < 0) {
        *reason = "bzip2 block " + std::to_string(_block) + ": not valid";
        return -1;
      }
      if (n > 0)
        return n;
    }
  }

 private:
  const ImageSource &_file;
  const std::vector<Block> &_blocks;
  size_t _block = 0;
  bool _finished = false;
  BlockDecoder _decoder;
};

using Bzip2Image = PointsImage<Block, Bzip2Cursor>;

// The next bit at or after from where a block or the stream's end starts
// in bytes (read from bit base); false when none does.
bool NextMagic(const std::vector<uint8_t> &bytes, uint64_t base, uint64_t from, uint64_t *found) {
  uint64_t reg = 0;
  const size_t first = (size_t)((from - base) / 8);
  for (size_t j = first; j < bytes.size(); j++) {
    reg = reg << 8 | bytes[j];
    if (j < first + L::kMagicBits / 8)
      continue;
    // Windows ending in this byte, earliest first.
    for (int k = 7; k >= 0; k--) {
      const uint64_t v = (reg >> k) & kMagicMask;
      const uint64_t start = base + (j + 1) * 8 - (uint64_t)k - L::kMagicBits;
      if (start >= from && (v == L::kBlockMagic || v == L::kEndMagic)) {
        *found = start;
        return true;
      }
    }
  }
  return false;
}

// Decodes the candidate block into scratch, counting its bytes; false
// when it is not a valid block.
bool TryBlock(const std::vector<uint8_t> &stream, std::vector<uint8_t> &scratch, uint64_t *decoded) {
  BlockDecoder d;
  if (!d.Start(stream))
    return false;
  *decoded = 0;
  for (;;) {
    bool done = false;
    const int64_t n = d.Decode(scratch.data(), scratch.size(), &done);
    if (n < 0)
      return false;
    *decoded += (uint64_t)n;
    if (done)
      return true;
  }
}

// Decodes the blocks ahead of the first pass on threads of their own, each
// from its start to the next magic, as the pass's first try would; the
// pass takes the results in order and tries again itself only where one
// failed.
class Lookahead {
 public:
  Lookahead(const ImageSource &file, unsigned level) : _file(file), _level(level) {
    const unsigned cores = std::thread::hardware_concurrency();
    _threads = std::max(1u, std::min(kMostThreads, cores));
  }
  // The first try at the block whose magic is at bit: true with its end
  // and decoded size when it is a valid block.
  bool Take(uint64_t bit, uint64_t *end, uint64_t *decoded) {
    if (_threads < 2)
      return false;
    if (_next >= _ready.size() || _ready[_next].bit != bit)
      Fill(bit);
    if (_next >= _ready.size() || _ready[_next].bit != bit)
      return false;
    const Result &r = _ready[_next++];
    *end = r.end;
    *decoded = r.decoded;
    return r.valid;
  }

 private:
  static constexpr unsigned kMostThreads = 4;
  struct Result {
    uint64_t bit = 0, end = 0, decoded = 0;
    bool valid = false;
    std::vector<uint8_t> stream;
  };

  void Fill(uint64_t bit) {
    _ready.clear();
    _next = 0;
    std::vector<uint8_t> bytes;
    uint64_t base = 0;
    for (unsigned k = 0; k < _threads; k++) {
      Result r;
      r.bit = bit;
      if (!ReadBlockBytes(_file, bit, _level, &bytes, &base) ||
          bit + L::kMagicBits + L::kCrcBits > base + bytes.size() * 8 ||
          BitsAt(bytes, base, bit, L::kMagicBits) != L::kBlockMagic ||
          !NextMagic(bytes, base, bit + L::kMagicBits + L::kCrcBits, &r.end))
        break;
      r.stream = BlockStream(bytes, base, r.bit, r.end, _level);
      _ready.push_back(std::move(r));
      bit = _ready.back().end;
    }
    std::vector<std::thread> running;
    for (Result &r : _ready)
      running.emplace_back([&r] {
        std::vector<uint8_t> scratch(1u << 20);
        r.valid = TryBlock(r.stream, scratch, &r.decoded);
        r.stream = std::vector<uint8_t>();
      });
    for (std::thread &t : running)
      t.join();
  }

  const ImageSource &_file;
  const unsigned _level;
  unsigned _threads = 1;
  std::vector<Result> _ready;
  size_t _next = 0;
};

}  // namespace

Opened OpenBzip2(std::shared_ptr<const ImageSource> file, std::string *reason, const PassProgress &progress,
                 const DecodeLimits &limits) {
  const uint64_t fileSize = file->Size();
  ProgressSteps steps(progress, fileSize);
  std::vector<Block> blocks;  // each took bytes of the file: sized by it
  std::vector<uint8_t> bytes, scratch(1u << 20);
  uint64_t pos = 0, total = 0;
  std::string why;
  while (why.empty() && pos < fileSize) {
    uint8_t head[L::kStreamHeader];
    const bool isStream = fileSize - pos >= L::kStreamHeader && file->ReadExactAt(pos, head, sizeof head) &&
                          std::memcmp(head, L::kStreamMagic, sizeof L::kStreamMagic) == 0 && head[3] >= '1' &&
                          head[3] <= '9';
    if (!isStream) {
      why = "bzip2: bytes after the last stream that are not one";
      break;
    }
    const unsigned level = head[3] - '0';
    uint64_t bit = (pos + L::kStreamHeader) * 8;
    uint32_t combined = 0;
    Lookahead ahead(*file, level);
    for (;;) {
      uint64_t base = 0;
      if (!ReadBlockBytes(*file, bit, level, &bytes, &base) ||
          bit + L::kMagicBits + L::kCrcBits > base + bytes.size() * 8) {
        why = "bzip2: the stream is cut short";
        break;
      }
      const uint64_t magic = BitsAt(bytes, base, bit, L::kMagicBits);
      const uint32_t crc = (uint32_t)BitsAt(bytes, base, bit + L::kMagicBits, L::kCrcBits);
      if (magic == L::kEndMagic) {
        if (crc != combined)
          why = "bzip2: the stream's combined CRC does not match its blocks";
        pos = (bit + L::kMagicBits + L::kCrcBits + 7) / 8;
        break;
      }
      if (magic != L::kBlockMagic) {
        why = "bzip2: no block magic where block " + std::to_string(blocks.size()) + " should start";
        break;
      }
      Block b;
      b.bit = bit;
      b.out = total;
      b.level = level;
      uint64_t decoded = 0;
      bool valid = ahead.Take(bit, &b.end, &decoded);
      uint64_t from = bit + L::kMagicBits + L::kCrcBits;
      for (unsigned tries = 0; !valid && tries < kMostTries && NextMagic(bytes, base, from, &b.end); tries++) {
        valid = TryBlock(BlockStream(bytes, base, b.bit, b.end, level), scratch, &decoded);
        from = b.end + 1;
      }
      if (!valid) {
        why = "bzip2: block " + std::to_string(blocks.size()) + " is not valid";
        break;
      }
      total += decoded;
      if (total > limits.maxDecoded) {
        why = "bzip2: more than " + std::to_string(limits.maxDecoded) + " decoded bytes";
        break;
      }
      combined = (combined << 1 | combined >> 31) ^ crc;
      if (decoded && blocks.size() == kMostBlocks) {
        why = "bzip2: more than " + std::to_string(kMostBlocks) + " blocks";
        break;
      }
      if (decoded)
        blocks.push_back(b);
      bit = b.end;
      steps.At(bit / 8);
    }
  }
  if (why.empty() && blocks.empty())
    why = "bzip2: holds no bytes";
  if (!why.empty()) {
    *reason = why;
    return nullptr;
  }
  steps.Done();
  return std::make_shared<Bzip2Image>(std::move(file), total, std::move(blocks), kIdleCursors);
}

}  // namespace source

#endif
