// Reading the directory hierarchy: each directory's extent in one pass,
// then its subdirectories depth first, without recursion.
#include <algorithm>
#include <cstring>
#include <vector>

#include "../stream/StreamUtils.h"
#include "IsoDecode.h"
#include "IsoReader.h"
#include "IsoWalkLimits.h"

namespace NArchive {
namespace NIso {

using namespace NLayout;

namespace {

struct CWalkFrame {
  CDir *Dir;
  unsigned NextChild;
};

// The blocks of a directory extent as the pass needs them, read many at a
// time into a buffer the walk keeps: one read per window, not per block.
// A record (at most 255 bytes) may run from one window into the next, so
// the block it starts in is carried over.
class CExtentWindow {
 public:
  static const unsigned kBlocks = 32;

 private:
  Byte *_bytes;       // kBlocks + 1 blocks
  UInt64 _start = 0;  // extent offset of _bytes[0]
  size_t _held = 0;   // bytes held from _start, whole blocks
  UInt64 _read = 0;   // blocks of the extent read
  UInt64 _unread;     // and not yet read

 public:
  CExtentWindow(Byte *bytes, UInt32 length) : _bytes(bytes), _unread(BlocksOf(length)) {}

  // Extent offset up to which bytes are held.
  UInt64 End() const { return _start + _held; }
  const Byte *At(UInt64 offset) const { return _bytes + (size_t)(offset - _start); }

  // The bytes of the extent from offset up to end, held; end - offset is
  // at most 256 and offset never goes back. load(block, dest, blocks)
  // reads whole blocks from the extent's block block on, where the last
  // load ended, and gives its failure; then Hold gives null and the
  // failure is in failure.
  template <class TLoad>
  const Byte *Hold(UInt64 offset, UInt64 end, TLoad load, FailReason &failure) {
    while (End() < end) {
      // The block holding offset and what follows it go to the front.
      const size_t keep = (size_t)((offset - _start) / kBlockSize * kBlockSize);
      if (keep) {
        std::memmove(_bytes, _bytes + keep, _held - keep);
        _start += keep;
        _held -= keep;
      }
      // Past the extent's blocks only the one a record runs into.
      const unsigned room = kBlocks + 1 - (unsigned)(_held / kBlockSize);
      const unsigned want = _unread == 0 ? 1 : (unsigned)std::min<UInt64>(room, _unread);
      failure = load(_read, _bytes + _held, want);
      if (failure != FailReason::None)
        return nullptr;
      _read += want;
      _held += (size_t)want * kBlockSize;
      _unread -= std::min<UInt64>(_unread, want);
    }
    return At(offset);
  }
};

bool SameId(const CDirRecord &a, const CDirRecord &b) {
  const size_t n = a.FileId.Size();
  return n == b.FileId.Size() && (n == 0 || std::memcmp(a.FileId, b.FileId, n) == 0);
}

// Joins a file recorded in several extents into its first node, once the
// run is complete: consecutive file records of one identifier, every one
// but the last flagged. A run broken anywhere stays as recorded.
class CRunJoiner {
  static const unsigned kNone = ~0u;
  unsigned _first = kNone;

 public:
  // The node just appended to children, which were read in disc order.
  void Next(CObjectVector<CDir> &children) {
    const unsigned last = children.Size() - 1;
    const CDir &node = children[last];
    if (_first != kNone) {
      const CDir &head = children[_first];
      if (node.IsDir() || !SameId(head, node)) {
        _first = kNone;
      } else if (!node.IsMultiExtent()) {
        Join(children, last);
        return;
      } else {
        return;
      }
    }
    if (!node.IsDir() && node.IsMultiExtent())
      _first = last;
  }
  // A record that takes no place among the children breaks a run.
  void Break() { _first = kNone; }

 private:
  void Join(CObjectVector<CDir> &children, unsigned last) {
    CDir &head = children[_first];
    UInt64 start = 0;
    for (unsigned i = _first; i <= last; i++) {
      const CDir &part = children[i];
      head.Parts.Add(CExtentPart{part.ExtentLocation, part.DataLength, start});
      start += part.DataLength;
    }
    // The run stands at the end of the children, so this moves nothing.
    children.Delete(_first + 1, last - _first);
    _first = kNone;
  }
};

}  // namespace

FailReason CVolumeReader::ReadBlocks(UInt64 first, Byte *dest, unsigned blocks) {
  size_t size = (size_t)blocks * kBlockSize;
  if (ReadUpTo(Stream, dest, &size) == S_OK && size == (size_t)blocks * kBlockSize)
    return FailReason::None;
  // Again block by block, so that the pass fails at the block it would
  // have failed at reading one at a time.
  for (unsigned i = 0; i < blocks; i++) {
    if (Stream->Seek((Int64)((first + i) * kBlockSize), NPlatform::kFileBegin, nullptr) != S_OK)
      return FailReason::ReadError;
    RETURN_IF_FAILED(ReadBlock(dest + (size_t)i * kBlockSize));
  }
  return FailReason::None;
}

FailReason CVolumeReader::ReadDirectoryExtent(CDir &d, Byte *buffer) {
  RETURN_IF_FAILED(SeekToBlock(d.ExtentLocation));
  CExtentWindow window(buffer, d.DataLength);
  const auto load = [this, &d](UInt64 block, Byte *dest, unsigned blocks) {
    return ReadBlocks(d.ExtentLocation + block, dest, blocks);
  };
  FailReason failure = FailReason::None;
  CRunJoiner runs;
  // The records of each window are counted as it comes, so that the
  // children's slots grow once a window rather than once a few records.
  // Only a guess: zeros are taken to pad to the block's end.
  UInt64 counted = 0;
  unsigned slots = 0;
  // A record that begins inside the length is read whole.
  for (UInt64 offset = 0; offset < d.DataLength;) {
    const Byte *first = window.Hold(offset, offset + 1, load, failure);
    if (!first)
      return failure;
    const unsigned length = first[kDrLength];
    // Up to here the extent's bytes are held.
    const UInt64 held = std::min<UInt64>(d.DataLength, window.End());
    if (counted < held) {
      while (counted < held) {
        const Byte size = *window.At(counted);
        counted = size ? counted + size : (counted / kBlockSize + 1) * kBlockSize;
        slots += size != 0;
      }
      d.Children.Reserve(slots);
    }
    // Blocks end in zeros: passed over eight at a time where eight are
    // held, else a byte at a time.
    if (length == 0) {
      static const Byte kZeros[8] = {};
      offset++;
      while (offset + 8 <= held && std::memcmp(window.At(offset), kZeros, 8) == 0)
        offset += 8;
      while (offset < held && *window.At(offset) == 0)
        offset++;
      continue;
    }
    const Byte *p = window.Hold(offset, offset + length, load, failure);
    if (!p)
      return failure;
    offset += length;
    CRecordFields f;
    RETURN_IF_FAILED(DecodeRecordFields(p, length, f));
    // "." and ".." take no place among the children.
    if (IsSelfOrParentId(p + f.FileIdOffset, f.FileIdSize)) {
      runs.Break();
      continue;
    }
    CDir &node = d.Children.AddNew();
    static_cast<CRecordFields &>(node) = f;
    node.FileId.Share(_ids.Keep(p + f.FileIdOffset, f.FileIdSize), f.FileIdSize);
    runs.Next(d.Children);
  }
  return FailReason::None;
}

FailReason CVolumeReader::ReadDirectory(CDir &d, unsigned depth) {
  if (!d.IsDir())
    return FailReason::None;
  CWalkLimits limits(BlocksOf(ImageSize) + kDirBlockBudgetSlack);
  std::vector<CWalkFrame> path;
  const auto onPath = [&path](UInt32 extent) {
    return std::any_of(path.begin(), path.end(), [&](const CWalkFrame &f) { return f.Dir->ExtentLocation == extent; });
  };
  std::vector<Byte> window((CExtentWindow::kBlocks + 1) * kBlockSize);
  RETURN_IF_FAILED(limits.Charge(d.ExtentLocation, d.DataLength, onPath));
  RETURN_IF_FAILED(ReadDirectoryExtent(d, window.data()));
  path.push_back({&d, 0});
  while (!path.empty()) {
    CWalkFrame &top = path.back();
    if (top.NextChild == top.Dir->Children.Size()) {
      path.pop_back();
      continue;
    }
    CDir &child = top.Dir->Children[top.NextChild++];
    if (!child.IsDir())
      continue;
    if (depth + path.size() > kMaxDirDepth)
      return FailReason::TooDeep;
    RETURN_IF_FAILED(limits.Charge(child.ExtentLocation, child.DataLength, onPath));
    RETURN_IF_FAILED(ReadDirectoryExtent(child, window.data()));
    path.push_back({&child, 0});
  }
  return FailReason::None;
}

}  // namespace NIso
}  // namespace NArchive
