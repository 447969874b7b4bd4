// xz: the indexes at the end of each stream list its blocks, which decode
// on their own; the first pass reads those, then decodes the blocks that
// hold the image's last windows, where readers look first. An LZMA2
// decoder's state is its whole dictionary, too large to keep at points
// inside a block, so the checkpoints are the block starts: a file written
// with `xz --block-size` or `xz -T` reads at random, a single-block one
// from its start or from where an earlier read left off.
#ifdef DVD_HAVE_LZMA

#include <lzma.h>

#include <cstring>
#include <vector>

#include "CheckpointedImage.h"
#include "CompressedFormats.h"
#include "CompressedLayout.h"

namespace source {

namespace {

namespace L = layout::xz;

const size_t kInput = 256u << 10;
const size_t kIdleCursors = 2;
// What one block's decoder may take, and the indexes together.
const uint64_t kDecoderMemory = 256u << 20;
const uint64_t kIndexMemory = 256u << 20;

struct Block {
  uint64_t in = 0;        // of its header in the file
  uint64_t unpadded = 0;  // header, data and check
  uint64_t out = 0;
  uint64_t size = 0;      // decoded
  lzma_check check = LZMA_CHECK_NONE;
};

std::string LzmaWhy(lzma_ret rc) {
  switch (rc) {
    case LZMA_MEM_ERROR:
      return "out of memory";
    case LZMA_MEMLIMIT_ERROR:
      return "needs more memory than allowed";
    case LZMA_FORMAT_ERROR:
    case LZMA_OPTIONS_ERROR:
      return "unsupported options";
    case LZMA_DATA_ERROR:
      return "corrupt data";
    case LZMA_BUF_ERROR:
      return "cut short";
    default:
      return "error " + std::to_string((int)rc);
  }
}

class XzCursor : public Cursor {
 public:
  XzCursor(const ImageSource &file, const std::vector<Block> &blocks) : _file(file), _blocks(blocks), _in(kInput) {}
  ~XzCursor() override { lzma_end(&_z); }
  // Bytes of the file consumed so far.
  uint64_t Consumed() const { return _next - _z.avail_in; }

  bool Start(size_t i, std::string *reason) {
    lzma_end(&_z);
    _z = LZMA_STREAM_INIT;
    _block = i;
    const Block &b = _blocks[i];
    const std::string where = "xz block " + std::to_string(i);
    uint8_t header[LZMA_BLOCK_HEADER_SIZE_MAX];
    if (!_file.ReadExactAt(b.in, header, 1) || header[0] == 0) {
      *reason = where + ": no block header where the index says";
      return false;
    }
    lzma_filter filters[LZMA_FILTERS_MAX + 1];
    // The decoder keeps the block to put its check and sizes in.
    lzma_block &block = _header;
    block = lzma_block{};
    block.version = 1;
    block.check = b.check;
    block.filters = filters;
    block.header_size = lzma_block_header_size_decode(header[0]);
    if (block.header_size > b.unpadded || !_file.ReadExactAt(b.in, header, block.header_size)) {
      *reason = where + ": the header is cut short";
      return false;
    }
    lzma_ret rc = lzma_block_header_decode(&block, nullptr, header);
    if (rc != LZMA_OK) {
      *reason = where + ": header " + LzmaWhy(rc);
      return false;
    }
    const uint64_t memory = lzma_raw_decoder_memusage(filters);
    if (block.uncompressed_size != LZMA_VLI_UNKNOWN && block.uncompressed_size != b.size) {
      rc = LZMA_DATA_ERROR;
    } else if (memory == UINT64_MAX || memory > kDecoderMemory) {
      rc = LZMA_MEMLIMIT_ERROR;
    } else {
      block.uncompressed_size = b.size;
      rc = lzma_block_compressed_size(&block, b.unpadded);
      if (rc == LZMA_OK)
        rc = lzma_block_decoder(&_z, &block);
    }
    for (size_t f = 0; filters[f].id != LZMA_VLI_UNKNOWN; f++)
      free(filters[f].options);
    if (rc != LZMA_OK) {
      *reason = where + ": " + LzmaWhy(rc);
      return false;
    }
    _next = b.in + block.header_size;
    // The block's data, check and padding to four bytes.
    _end = b.in + ((b.unpadded + 3) & ~(uint64_t)3);
    return true;
  }

 protected:
  int64_t Produce(uint8_t *out, size_t count, std::string *reason) override {
    _z.next_out = out;
    _z.avail_out = count;
    while (_z.avail_out == count) {
      if (_z.avail_in == 0 && _next < _end) {
        const size_t want = (size_t)std::min<uint64_t>(_in.size(), _end - _next);
        if (!_file.ReadExactAt(_next, _in.data(), want)) {
          *reason = "xz block " + std::to_string(_block) + ": cut short";
          return -1;
        }
        _next += want;
        _z.next_in = _in.data();
        _z.avail_in = want;
      }
      const lzma_ret rc = lzma_code(&_z, LZMA_RUN);
      if (rc == LZMA_STREAM_END) {
        const size_t produced = count - _z.avail_out;
        if (_block + 1 >= _blocks.size())
          return (int64_t)produced;
        if (!Start(_block + 1, reason))
          return -1;
        if (produced)
          return (int64_t)produced;
        _z.next_out = out;
        _z.avail_out = count;
        continue;
      }
      if (rc != LZMA_OK) {
        *reason = "xz block " + std::to_string(_block) + ": " + LzmaWhy(rc);
        return -1;
      }
      if (_z.avail_in == 0 && _next >= _end && _z.avail_out == count) {
        *reason = "xz block " + std::to_string(_block) + ": cut short";
        return -1;
      }
    }
    return (int64_t)(count - _z.avail_out);
  }

 private:
  const ImageSource &_file;
  const std::vector<Block> &_blocks;
  lzma_stream _z = LZMA_STREAM_INIT;
  lzma_block _header{};
  size_t _block = 0;
  uint64_t _next = 0, _end = 0;
  std::vector<uint8_t> _in;
};

class XzImage : public PointsImage<Block, XzCursor> {
 public:
  XzImage(std::shared_ptr<const ImageSource> file, uint64_t size, std::vector<Block> blocks)
      : PointsImage(std::move(file), size, std::move(blocks), kIdleCursors) {}

  // Decodes the blocks that hold the image's last windows, which checks
  // them and keeps those windows: a single-block image is decoded through
  // once here, its progress shown, rather than on the first read of its end.
  bool DecodeTail(ProgressSteps &steps, std::string *reason) const {
    const uint64_t tail = (uint64_t)kKeptBehind * kStreamWindow;
    const uint64_t from = Size() > tail ? Size() - tail : 0;
    size_t k = 0;
    while (k + 1 < _points.size() && _points[k + 1].out <= from)
      k++;
    XzCursor cursor(*_file, _points);
    cursor.position = _points[k].out;
    if (!cursor.Start(k, reason))
      return false;
    TailWindows windows(_points[k].out);
    std::vector<uint8_t> buf(kStreamWindow);
    for (;;) {
      const int64_t n = cursor.Read(buf.data(), buf.size(), reason);
      if (n < 0)
        return false;
      if (n == 0)
        break;
      windows.Add(buf.data(), (size_t)n);
      steps.At(cursor.Consumed());
    }
    if (cursor.position != Size()) {
      *reason = "xz: the blocks hold other than the index says";
      return false;
    }
    windows.HandTo(*this, Size());
    return true;
  }

};

// The index of the stream that ends at *end, followed by padding bytes,
// joined before *all; *end moves to the stream's start.
bool ReadStream(const ImageSource &file, uint64_t *end, uint64_t padding, lzma_index **all, uint64_t *memory,
                std::string *why) {
  uint8_t footer[L::kStreamFooter], header[L::kStreamHeader];
  if (*end < L::kStreamHeader + L::kStreamFooter || !file.ReadExactAt(*end - L::kStreamFooter, footer, sizeof footer)) {
    *why = "xz: a stream is cut short";
    return false;
  }
  lzma_stream_flags footerFlags, headerFlags;
  if (lzma_stream_footer_decode(&footerFlags, footer) != LZMA_OK) {
    *why = "xz: no stream footer at the end of a stream";
    return false;
  }
  const uint64_t indexSize = footerFlags.backward_size;
  if (indexSize > *end - L::kStreamHeader - L::kStreamFooter) {
    *why = "xz: the index lies outside the file";
    return false;
  }
  // Sized by the file: the index lies within it.
  std::vector<uint8_t> bytes((size_t)indexSize);
  const uint64_t indexStart = *end - L::kStreamFooter - indexSize;
  if (!file.ReadExactAt(indexStart, bytes.data(), bytes.size())) {
    *why = "xz: the index cannot be read";
    return false;
  }
  lzma_index *index = nullptr;
  size_t pos = 0;
  uint64_t limit = *memory;
  lzma_ret rc = lzma_index_buffer_decode(&index, &limit, nullptr, bytes.data(), &pos, bytes.size());
  if (rc != LZMA_OK) {
    *why = "xz: the index is " + (rc == LZMA_MEMLIMIT_ERROR ? std::string("too large") : LzmaWhy(rc));
    return false;
  }
  *memory -= std::min(*memory, lzma_index_memused(index));
  const uint64_t streamSize = lzma_index_stream_size(index);
  if (streamSize > *end) {
    lzma_index_end(index, nullptr);
    *why = "xz: the index lists more than the file holds";
    return false;
  }
  const uint64_t start = *end - streamSize;
  if (!file.ReadExactAt(start, header, sizeof header) || lzma_stream_header_decode(&headerFlags, header) != LZMA_OK ||
      lzma_stream_flags_compare(&headerFlags, &footerFlags) != LZMA_OK) {
    lzma_index_end(index, nullptr);
    *why = "xz: the stream header does not match its footer";
    return false;
  }
  if (lzma_index_stream_flags(index, &footerFlags) != LZMA_OK) {
    lzma_index_end(index, nullptr);
    *why = "xz: the stream flags are not valid";
    return false;
  }
  if (lzma_index_stream_padding(index, padding) != LZMA_OK) {
    lzma_index_end(index, nullptr);
    *why = "xz: stream padding too large";
    return false;
  }
  if (*all) {
    rc = lzma_index_cat(index, *all, nullptr);
    if (rc != LZMA_OK) {
      lzma_index_end(index, nullptr);
      *why = "xz: the streams cannot be joined (" + LzmaWhy(rc) + ")";
      return false;
    }
  }
  *all = index;
  *end = start;
  return true;
}

}  // namespace

Opened OpenXz(std::shared_ptr<const ImageSource> file, std::string *reason, const PassProgress &progress,
              const DecodeLimits &limits) {
  ProgressSteps steps(progress, file->Size());
  uint64_t end = file->Size();
  if (end % L::kPadding != 0) {
    *reason = "xz: the file's size is not a multiple of four";
    return nullptr;
  }
  lzma_index *all = nullptr;
  uint64_t memory = kIndexMemory;
  std::string why;
  // Streams from the last to the first, each maybe followed by padding.
  while (end > 0 && why.empty()) {
    uint64_t padding = 0;
    uint8_t word[L::kPadding];
    while (end >= L::kPadding && file->ReadExactAt(end - L::kPadding, word, sizeof word) &&
           std::memcmp(word, "\0\0\0\0", L::kPadding) == 0) {
      end -= L::kPadding;
      padding += L::kPadding;
    }
    if (end == 0) {
      why = all ? "xz: padding before the first stream" : "xz: the file holds only zeros";
      break;
    }
    ReadStream(*file, &end, padding, &all, &memory, &why);
  }
  if (!why.empty()) {
    if (all)
      lzma_index_end(all, nullptr);
    *reason = why;
    return nullptr;
  }
  const uint64_t total = lzma_index_uncompressed_size(all);
  std::vector<Block> blocks;
  if (total == 0 || total > limits.maxDecoded) {
    why = "xz: an image of " + std::to_string(total) + " bytes";
  } else {
    // Every record took bytes of the file, so the count is sized by it,
    // and bounded.
    lzma_index_iter it;
    lzma_index_iter_init(&it, all);
    while (why.empty() && !lzma_index_iter_next(&it, LZMA_INDEX_ITER_NONEMPTY_BLOCK)) {
      if (blocks.size() == kMostBlocks) {
        why = "xz: more than " + std::to_string(kMostBlocks) + " blocks";
        break;
      }
      Block b;
      b.in = it.block.compressed_file_offset;
      b.unpadded = it.block.unpadded_size;
      b.out = it.block.uncompressed_file_offset;
      b.size = it.block.uncompressed_size;
      b.check = it.stream.flags->check;
      blocks.push_back(b);
    }
  }
  lzma_index_end(all, nullptr);
  if (!why.empty()) {
    *reason = why;
    return nullptr;
  }
  auto image = std::make_shared<XzImage>(std::move(file), total, std::move(blocks));
  if (!image->DecodeTail(steps, reason))
    return nullptr;
  steps.Done();
  return image;
}

}  // namespace source

#endif
