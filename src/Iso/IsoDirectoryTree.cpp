// Reading the directory hierarchy: each directory's extent in one pass,
// then its subdirectories depth first, without recursion.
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

bool ExtentOnPath(const std::vector<CWalkFrame> &path, UInt32 extent) {
  for (const CWalkFrame &frame : path)
    if (frame.Dir->ExtentLocation == extent)
      return true;
  return false;
}

}  // namespace

void CVolumeReader::ReadDirectoryExtent(CDir &d) {
  SeekToBlock(d.ExtentLocation);
  const UInt64 start = Position;
  while (Position - start < d.DataLength) {
    const unsigned length = ReadByte();
    if (length == 0)
      continue;
    CDir &node = d.Children.AddNew();
    ReadDirRecordBody(node, length);
    if (node.IsSelfOrParent())
      d.Children.Delete(d.Children.Size() - 1);
  }
}

void CVolumeReader::ReadDirectory(CDir &d, unsigned depth) {
  if (!d.IsDir())
    return;
  UInt64 budget = BlocksOf(ImageSize) + kDirBlockBudgetSlack;
  auto readCharged = [&](CDir &dir) {
    const UInt64 blocks = BlocksOf(dir.DataLength);
    if (blocks > budget)
      throw kReadFailure;
    budget -= blocks;
    ReadDirectoryExtent(dir);
  };

  readCharged(d);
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
    if (child.DataLength != 0 && ExtentOnPath(path, child.ExtentLocation))
      throw kReadFailure;
    readCharged(child);
    path.push_back({&child, 0});
  }
}

}  // namespace NIso
}  // namespace NArchive

