// Reading the directory hierarchy: each directory's extent in one pass,
// then its subdirectories depth first, without recursion.
#include <algorithm>
#include <cstring>
#include <vector>

#include "IsoDecode.h"
#include "IsoFailure.h"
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

// The blocks of a directory extent as the pass needs them, two at a time:
// a record (at most 255 bytes) may run from one block into the next.
class CExtentWindow {
  Byte _bytes[2 * kBlockSize];
  UInt64 _start = 0;  // extent offset of _bytes[0]
  unsigned _blocks = 0;

 public:
  // The bytes of the extent from offset up to end, held; end - offset is
  // at most 256 and offset never goes back.
  template <class TLoad>
  const Byte *Hold(UInt64 offset, UInt64 end, TLoad load) {
    while (_start + (UInt64)_blocks * kBlockSize < end) {
      if (_blocks == 2) {
        std::memcpy(_bytes, _bytes + kBlockSize, kBlockSize);
        _start += kBlockSize;
        _blocks = 1;
      }
      load(_bytes + (size_t)_blocks * kBlockSize);
      _blocks++;
    }
    return _bytes + (offset - _start);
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

void CVolumeReader::ReadDirectoryExtent(CDir &d) {
  SeekToBlock(d.ExtentLocation);
  CExtentWindow window;
  const auto load = [this](Byte *dest) { ReadBlock(dest); };
  CRunJoiner runs;
  // A record that begins inside the length is read whole.
  for (UInt64 offset = 0; offset < d.DataLength;) {
    const unsigned length = window.Hold(offset, offset + 1, load)[kDrLength];
    // Blocks end in zeros: passed over a byte at a time.
    if (length == 0) {
      offset++;
      continue;
    }
    CDir &node = d.Children.AddNew();
    DecodeDirRecord(window.Hold(offset, offset + length, load), length, node);
    if (node.IsSelfOrParent()) {
      d.Children.Delete(d.Children.Size() - 1);
      runs.Break();
    } else {
      runs.Next(d.Children);
    }
    offset += length;
  }
}

void CVolumeReader::ReadDirectory(CDir &d, unsigned depth) {
  if (!d.IsDir())
    return;
  CWalkLimits limits(BlocksOf(ImageSize) + kDirBlockBudgetSlack);
  std::vector<CWalkFrame> path;
  const auto onPath = [&path](UInt32 extent) {
    return std::any_of(path.begin(), path.end(), [&](const CWalkFrame &f) { return f.Dir->ExtentLocation == extent; });
  };
  limits.Charge(d.ExtentLocation, d.DataLength, onPath);
  ReadDirectoryExtent(d);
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
      Fail(FailReason::TooDeep);
    limits.Charge(child.ExtentLocation, child.DataLength, onPath);
    ReadDirectoryExtent(child);
    path.push_back({&child, 0});
  }
}

}  // namespace NIso
}  // namespace NArchive
