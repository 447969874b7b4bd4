#include "IsoRecordTree.h"

#include <algorithm>
#include <cstring>

#include "IsoDecode.h"
#include "IsoFailure.h"
#include "IsoReader.h"
#include "IsoWalkLimits.h"

namespace NArchive {
namespace NIso {

using namespace NLayout;

namespace {

// A directory extent's bytes, read in one go as far as the image holds
// them; a record that needs bytes past that finds the image truncated, at
// the point the block-by-block walk would.
class CExtentBytes {
  Byte *_bytes;
  UInt64 _held = 0;

 public:
  CExtentBytes(const CReadImageBytes &read, UInt64 imageSize, UInt32 block, UInt64 capacity, Byte *bytes)
      : _bytes(bytes) {
    const UInt64 at = (UInt64)block * kBlockSize;
    const UInt64 inImage = at < imageSize ? std::min<UInt64>(capacity, (imageSize - at) / kBlockSize * kBlockSize) : 0;
    // The callback takes 32-bit lengths; a directory may be 4 GiB long.
    const UInt64 kChunk = (UInt64)1 << 30;
    for (UInt64 done = 0; done < inImage; done += kChunk) {
      const UInt32 n = (UInt32)std::min(kChunk, inImage - done);
      if (!read(block + (UInt32)(done / kBlockSize), 0, n, _bytes + done))
        Fail(FailReason::ReadError);
    }
    _held = inImage;
  }
  const Byte *Hold(UInt64 end) const {
    if (end > _held)
      Fail(FailReason::Truncated);
    return _bytes;
  }
};

bool SameId(const CRecordRef &a, const CRecordRef &b) {
  return a.FileIdSize == b.FileIdSize && std::memcmp(a.FileId, b.FileId, a.FileIdSize) == 0;
}

// As the reader's walk does: a complete run of one identifier's file
// records, every one but the last flagged, becomes its first record.
class CRunJoiner {
  static const size_t kNone = ~(size_t)0;
  size_t _first = kNone;

 public:
  void Next(CRecordTree &tree) {
    std::vector<CRecordRef> &nodes = tree.Nodes;
    const size_t last = nodes.size() - 1;
    const CRecordRef &node = nodes[last];
    if (_first != kNone) {
      if (node.IsDir() || !SameId(nodes[_first], node)) {
        _first = kNone;
      } else if (!node.IsMultiExtent()) {
        CRecordRef &head = nodes[_first];
        head.FirstPart = (UInt32)tree.Parts.size();
        head.PartCount = (UInt32)(last - _first + 1);
        UInt64 start = 0;
        for (size_t i = _first; i <= last; i++) {
          tree.Parts.push_back(CExtentPart{nodes[i].ExtentLocation, nodes[i].DataLength, start});
          start += nodes[i].DataLength;
        }
        nodes.resize(_first + 1);
        _first = kNone;
        return;
      } else {
        return;
      }
    }
    if (!node.IsDir() && node.IsMultiExtent())
      _first = last;
  }
  void Break() { _first = kNone; }
};

void ReadExtent(const CReadImageBytes &read, UInt64 imageSize, CRecordTree &tree, size_t dirIndex) {
  const UInt32 block = tree.Nodes[dirIndex].ExtentLocation;
  const UInt64 length = tree.Nodes[dirIndex].DataLength;
  // The walk's budget has allowed these blocks; one more holds a record
  // that runs past the length.
  const UInt64 capacity = length ? (BlocksOf(length) + 1) * kBlockSize : 0;
  tree.Nodes[dirIndex].Bytes = (UInt32)tree.Extents.size();
  tree.Extents.emplace_back(new Byte[(size_t)capacity]);
  const CExtentBytes bytes(read, imageSize, block, capacity, tree.Extents.back().get());
  const size_t first = tree.Nodes.size();
  CRunJoiner runs;
  for (UInt64 offset = 0; offset < length;) {
    const unsigned size = bytes.Hold(offset + 1)[offset + kDrLength];
    // Blocks end in zeros: passed over a byte at a time.
    if (size == 0) {
      offset++;
      continue;
    }
    const Byte *p = bytes.Hold(offset + size) + offset;
    CRecordRef r;
    DecodeRecordFields(p, size, r);
    offset += size;
    if (r.FileIdSize == 1 && p[r.FileIdOffset] <= 1) {
      runs.Break();
      continue;
    }
    r.FileId = p + r.FileIdOffset;
    r.SystemUse = p + r.SystemUseOffset;
    tree.Nodes.push_back(r);
    runs.Next(tree);
  }
  CRecordRef &dir = tree.Nodes[dirIndex];
  dir.FirstChild = (UInt32)first;
  dir.ChildCount = (UInt32)(tree.Nodes.size() - first);
}

struct CFrame {
  size_t Dir;
  UInt32 NextChild;
};

}  // namespace

FailReason ReadRecordTree(const CReadImageBytes &read, UInt64 imageSize, const CRecordFields &root,
                          CRecordTree &tree) {
  try {
    tree.Nodes.clear();
    CRecordRef top;
    static_cast<CRecordFields &>(top) = root;
    tree.Nodes.push_back(top);
    if (!root.IsDir())
      return FailReason::None;
    CWalkLimits limits(BlocksOf(imageSize) + kDirBlockBudgetSlack);
    std::vector<CFrame> path;
    const auto onPath = [&](UInt32 extent) {
      return std::any_of(path.begin(), path.end(),
                         [&](const CFrame &f) { return tree.Nodes[f.Dir].ExtentLocation == extent; });
    };
    limits.Charge(root.ExtentLocation, root.DataLength, onPath);
    ReadExtent(read, imageSize, tree, 0);
    path.push_back({0, 0});
    while (!path.empty()) {
      CFrame &f = path.back();
      if (f.NextChild == tree.Nodes[f.Dir].ChildCount) {
        path.pop_back();
        continue;
      }
      const size_t child = tree.Nodes[f.Dir].FirstChild + f.NextChild++;
      if (!tree.Nodes[child].IsDir())
        continue;
      if (path.size() > kMaxDirDepth)
        Fail(FailReason::TooDeep);
      limits.Charge(tree.Nodes[child].ExtentLocation, tree.Nodes[child].DataLength, onPath);
      ReadExtent(read, imageSize, tree, child);
      path.push_back({child, 0});
    }
    return FailReason::None;
  } catch (const CIsoFailure &f) {
    return f.Reason;
  } catch (...) {
    return FailReason::OutOfMemory;
  }
}

}  // namespace NIso
}  // namespace NArchive
