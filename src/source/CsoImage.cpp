// CSO v0/v1/v2 and ZSO (containers.md 8.1): blocks compressed one by one,
// found through the index after the header.
#include <zlib.h>

#include <algorithm>
#include <vector>

#include "../common/ByteOrder.h"
#include "CompressedFormats.h"
#include "CompressedLayout.h"
#include "DecodedImage.h"

#ifdef DVD_HAVE_LZ4
#include <lz4.h>
#endif

namespace source {

namespace {

namespace L = layout::cso;

enum class Codec { Deflate, Lz4 };

// What a block whose bit 31 is set or clear holds, by format and version.
struct Kind {
  // Begins every error message about the file.
  const char *name;
  bool zso;
  bool v2;
};

const uint32_t kMinBlock = 512;
const uint32_t kMaxBlock = 1u << 20;
// Windows of at least this many bytes, so that a run of small blocks is
// decoded and cached together.
const uint32_t kMinWindow = 64u << 10;

// One opened file whose index OpenCso has already checked. The fields are const and the inflate
// state is local to each DecodeWindow call, so decoding changes nothing in the object.
class CsoImage : public DecodedImage {
 public:
  CsoImage(std::shared_ptr<const ImageSource> file, uint64_t size, uint32_t window, Kind kind, uint32_t block,
           unsigned shift, std::vector<uint32_t> index)
      : DecodedImage(std::move(file), size, window),
        _kind(kind),
        _block(block),
        _shift(shift),
        _index(std::move(index)) {}

 private:
  // Entries count in units of 1 << _shift bytes: a masked entry of 0x100 with shift 2 is byte
  // 0x400. The cast comes before the shift so that high bits are not lost.
  uint64_t Position(size_t i) const { return (uint64_t)(_index[i] & L::kPositionMask) << _shift; }

  // Fills out block by block. offset must be a multiple of _block, since each block is decoded
  // from its start: with 2048-byte blocks, offset 65536 begins at block 32. Only the last block
  // may be asked for fewer bytes than _block.
  bool DecodeWindow(uint64_t offset, uint8_t *out, size_t count, std::string *reason) const override {
    std::vector<uint8_t> packed;
    z_stream z{};
    bool zInit = false;
    bool ok = true;
    for (size_t done = 0; ok && done < count;) {
      const size_t i = (size_t)((offset + done) / _block);
      const size_t expected = std::min<size_t>(_block, count - done);
      ok = DecodeBlock(i, out + done, expected, packed, z, zInit, reason);
      done += expected;
    }
    // Reached after a failed block too, so the inflate state is freed either way.
    if (zInit)
      inflateEnd(&z);
    return ok;
  }

  bool DecodeBlock(size_t i, uint8_t *out, size_t expected, std::vector<uint8_t> &packed, z_stream &z, bool &zInit,
                   std::string *reason) const {
    const uint64_t pos = Position(i);
    // The index has one entry more than there are blocks, so i + 1 is valid for the last block as
    // well.
    const uint64_t len = Position(i + 1) - pos;  // the index was checked to ascend
    const bool flag = (_index[i] & L::kPlainBit) != 0;
    const std::string where = std::string(_kind.name) + " block " + std::to_string(i);
    // Outside v2 the flag means stored, and the format alone fixes the codec.
    bool stored = flag;
    Codec codec = _kind.zso ? Codec::Lz4 : Codec::Deflate;
    // In v2 the length tells stored from compressed, and the flag picks the codec. For a 2048-byte
    // block, 2048 bytes in the file are a plain copy, while 900 bytes are LZ4 with the flag set
    // and deflate with it clear.
    if (_kind.v2) {
      // The last block may be shorter than the others.
      stored = len >= expected;
      codec = flag ? Codec::Lz4 : Codec::Deflate;
    }
    if (stored) {
      if (len < expected) {
        *reason = where + ": stored in fewer bytes than it holds";
        return false;
      }
      // Reads expected bytes, not len, so alignment padding after the data is left out.
      if (!_file->ReadExactAt(pos, out, expected)) {
        *reason = where + ": cannot be read from the file";
        return false;
      }
      return true;
    }
    // A compressed block larger than twice its size is no encoder's; the
    // bound keeps the buffer sized by the block, not by the index.
    if (len > 2 * (uint64_t)_block + ((uint64_t)1 << _shift)) {
      *reason = where + ": " + std::to_string(len) + " compressed bytes for a block of " + std::to_string(_block);
      return false;
    }
    packed.resize((size_t)len);
    if (!_file->ReadExactAt(pos, packed.data(), packed.size())) {
      *reason = where + ": cannot be read from the file";
      return false;
    }
    if (codec == Codec::Lz4) {
#ifdef DVD_HAVE_LZ4
      // Decoding stops once expected bytes are out, which lets padding follow the LZ4 data. Fewer
      // bytes than that is an error.
      const int n = LZ4_decompress_safe_partial((const char *)packed.data(), (char *)out, (int)packed.size(),
                                                (int)expected, (int)expected);
      if (n != (int)expected) {
        *reason = where + ": not a valid LZ4 block";
        return false;
      }
      return true;
#else
      *reason = where + ": LZ4 not in this build";
      return false;
#endif
    }
    if (!zInit) {
      // Negative window bits select raw deflate, with no zlib header or checksum, and a 32 KiB
      // window. The state is set up at the first deflate block and only reset for later ones.
      if (inflateInit2(&z, -15) != Z_OK) {
        *reason = where + ": cannot start inflating";
        return false;
      }
      zInit = true;
    } else {
      inflateReset(&z);
    }
    z.next_in = packed.data();
    z.avail_in = (uInt)packed.size();
    z.next_out = out;
    z.avail_out = (uInt)expected;
    // A full output buffer is the real test of success, so the return codes for an unfinished
    // stream are accepted as long as avail_out reaches 0.
    const int rc = inflate(&z, Z_FINISH);
    // Padding after the deflate data is allowed with an index shift.
    if ((rc != Z_STREAM_END && rc != Z_OK && rc != Z_BUF_ERROR) || z.avail_out != 0) {
      *reason = where + ": not valid deflate data" + (z.msg ? std::string(" (") + z.msg + ")" : std::string());
      return false;
    }
    return true;
  }

  const Kind _kind;
  const uint32_t _block;
  const unsigned _shift;
  // One entry per block, then a last one whose position ends the last block.
  const std::vector<uint32_t> _index;
};

}  // namespace

// Checks the header, then the whole index, before any block is decoded. Every failure returns null
// with *reason set.
Opened OpenCso(std::shared_ptr<const ImageSource> file, std::string *reason, const PassProgress &progress,
               const DecodeLimits &limits) {
  const uint64_t fileSize = file->Size();
  Byte h[L::kHeaderLength];
  if (fileSize < L::kHeaderLength || !file->ReadExactAt(0, h, sizeof h)) {
    *reason = "CSO/ZSO: the header is cut short";
    return nullptr;
  }
  const bool zso = h[L::kMagic] == (Byte)L::kMagicZso[0];
  const unsigned version = h[L::kVersion];
  Kind kind{zso ? "ZSO" : version == 2 ? "CSO v2" : "CSO", zso, !zso && version == 2};
  const std::string name = kind.name;
  if (zso ? version > 1 : version > 2) {
    *reason = name + ": version " + std::to_string(version) + " is not known";
    return nullptr;
  }
  if ((zso || kind.v2) && GetLe32(h + L::kHeaderSize) != L::kHeaderLength) {
    *reason = name + ": header size " + std::to_string(GetLe32(h + L::kHeaderSize)) + " is not 24";
    return nullptr;
  }
#ifndef DVD_HAVE_LZ4
  // Refused at opening, even if a v2 file happens to hold no LZ4 block.
  if (zso || kind.v2) {
    *reason = name + ": LZ4 not in this build";
    return nullptr;
  }
#endif
  const uint64_t total = GetLe64(h + L::kTotalBytes);
  const uint32_t block = GetLe32(h + L::kBlockSize);
  const unsigned shift = h[L::kIndexShift];
  // The power of two matters later: it makes every window a whole number of blocks.
  if (block < kMinBlock || block > kMaxBlock || (block & (block - 1)) != 0) {
    *reason = name + ": block size " + std::to_string(block) + " is not a power of two from 512 to 1 MiB";
    return nullptr;
  }
  if (shift > 31) {
    *reason = name + ": index shift " + std::to_string(shift) + " is over 31";
    return nullptr;
  }
  // Runs before the block count is worked out, so this limit also bounds the index.
  if (total == 0 || total > limits.maxDecoded) {
    *reason = name + ": an image of " + std::to_string(total) + " bytes";
    return nullptr;
  }
  // The index must fit in the file before it is read.
  const uint64_t blocks = (total + block - 1) / block;
  // An image of 5000 bytes in 2048-byte blocks has 3 blocks and so 4 entries.
  const uint64_t indexEnd = L::kIndexStart + (blocks + 1) * L::kIndexEntry;
  if (indexEnd > fileSize) {
    *reason = name + ": an index of " + std::to_string(blocks + 1) + " entries does not fit in the file";
    return nullptr;
  }
  std::vector<uint32_t> index((size_t)blocks + 1);
  ProgressSteps steps(progress, indexEnd);
  const size_t kChunk = 1u << 16;  // entries read at once
  std::vector<Byte> raw(kChunk * L::kIndexEntry);
  uint64_t previous = 0;
  for (size_t first = 0; first < index.size(); first += kChunk) {
    const size_t n = std::min(kChunk, index.size() - first);
    const uint64_t at = L::kIndexStart + (uint64_t)first * L::kIndexEntry;
    if (!file->ReadExactAt(at, raw.data(), n * L::kIndexEntry)) {
      *reason = name + ": the index cannot be read";
      return nullptr;
    }
    for (size_t k = 0; k < n; k++) {
      const size_t i = first + k;
      index[i] = GetLe32(&raw[k * L::kIndexEntry]);
      const uint64_t pos = (uint64_t)(index[i] & L::kPositionMask) << shift;
      // Equal neighbours pass, only a step backwards fails. DecodeBlock relies on this when it
      // subtracts positions without a check.
      if (pos < (i == 0 ? indexEnd : previous)) {
        *reason = name + ": index entry " + std::to_string(i) +
                  (i == 0 ? " points into the header" : " is out of order");
        return nullptr;
      }
      // A position equal to the file size is valid, as the closing entry may point at the very
      // end.
      if (pos > fileSize) {
        *reason = name + ": index entry " + std::to_string(i) + " points outside the file";
        return nullptr;
      }
      previous = pos;
    }
    steps.At(at + n * L::kIndexEntry);
  }
  steps.Done();
  // Both values are powers of two, so the larger is a multiple of block: 2048-byte blocks go 32 to
  // a window, a 1 MiB block fills its own.
  const uint32_t window = std::max(block, kMinWindow);
  return std::make_shared<CsoImage>(std::move(file), total, window, kind, block, shift, std::move(index));
}

}  // namespace source
