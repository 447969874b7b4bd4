// Reading the directory hierarchy: each directory's extent in one pass,
// then its subdirectories depth first, without recursion.
#include <unordered_set>
#include <vector>

#include "IsoReader.h"

namespace NArchive {
namespace NIso {

using namespace NLayout;

namespace {

UInt64 BlocksOf(UInt64 bytes) { return (bytes + kBlockSize - 1) / kBlockSize; }

struct CWalkFrame {
  CDir *Dir;
  unsigned NextChild;
};

// What the walk may still read: each extent once, and no more blocks than
// the budget.
class CWalkLimits {
  std::unordered_set<UInt32> _extents;
  UInt64 _blocksLeft;

 public:
  explicit CWalkLimits(UInt64 blocks) : _blocksLeft(blocks) {}

  void Charge(const CDir &d) {
    if (d.DataLength == 0)
      return;
    const UInt64 blocks = BlocksOf(d.DataLength);
    if (blocks > _blocksLeft || !_extents.insert(d.ExtentLocation).second)
      throw kReadFailure;
    _blocksLeft -= blocks;
  }
};

}  // namespace

void CVolumeReader::ReadDirectoryExtent(CDir &d) {
  SeekToBlock(d.ExtentLocation);
  const UInt64 start = Position;
  while (Position - start < d.DataLength) {
    const unsigned length = ReadByte();
    if (length == 0) {
      // Blocks end in zeros: pass over the run held, a byte at a time.
      while (SectorBufferPos < BlockSize && SectorBuffer[SectorBufferPos] == 0 && Position - start < d.DataLength) {
        SectorBufferPos++;
        Position++;
      }
      continue;
    }
    CDir &node = d.Children.AddNew();
    ReadDirRecordBody(node, length);
    if (node.IsSelfOrParent())
      d.Children.Delete(d.Children.Size() - 1);
  }
}

void CVolumeReader::ReadDirectory(CDir &d, unsigned depth) {
  if (!d.IsDir())
    return;
  CWalkLimits limits(BlocksOf(ImageSize) + kDirBlockBudgetSlack);
  limits.Charge(d);
  ReadDirectoryExtent(d);
  std::vector<CWalkFrame> path;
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
      throw kReadFailure;
    limits.Charge(child);
    ReadDirectoryExtent(child);
    path.push_back({&child, 0});
  }
}

}  // namespace NIso
}  // namespace NArchive
