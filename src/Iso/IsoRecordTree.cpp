#include "IsoRecordTree.h"

#include <algorithm>
#include <cstring>

#include "IsoDecode.h"
#include "IsoReader.h"
#include "IsoWalkLimits.h"

namespace NArchive {
namespace NIso {

using namespace NLayout;

namespace {

bool SameId(const CRecordRef &a, const CRecordRef &b) {
  return a.FileIdSize == b.FileIdSize && std::memcmp(a.FileId, b.FileId, a.FileIdSize) == 0;
}

// A complete run of one identifier's file
// records, every one but the last flagged, becomes its first record.
class CRunJoiner {
  static const size_t kNone = ~(size_t)0;
  size_t _first = kNone;

 public:
  void Next(CDirRecords &dir) {
    std::vector<CRecordRef> &records = dir.Records;
    const size_t last = records.size() - 1;
    const CRecordRef &record = records[last];
    if (_first != kNone) {
      if (record.IsDir() || !SameId(records[_first], record)) {
        _first = kNone;
      } else if (!record.IsMultiExtent()) {
        CRecordRef &head = records[_first];
        head.FirstPart = (UInt32)dir.Parts.size();
        head.PartCount = (UInt32)(last - _first + 1);
        UInt64 start = 0;
        for (size_t i = _first; i <= last; i++) {
          dir.Parts.push_back(CExtentPart{records[i].ExtentLocation, records[i].DataLength, start});
          start += records[i].DataLength;
        }
        records.resize(_first + 1);
        _first = kNone;
        return;
      } else {
        return;
      }
    }
    if (!record.IsDir() && record.IsMultiExtent())
      _first = last;
  }
  void Break() { _first = kNone; }
};

FailReason ReadExtent(const CReadImageBytes &read, UInt64 imageSize, UInt32 block, UInt32 length,
                      CDirRecords &dir) {
  dir.Records.clear();
  dir.Parts.clear();
  if (length == 0)
    return FailReason::None;
  // The walk's budget has allowed these blocks; one more holds a record
  // that runs past the length, read only for such a record.
  const UInt64 whole = BlocksOf(length) * kBlockSize;
  const UInt64 capacity = whole + kBlockSize;
  if (dir.Bytes.size() < capacity)
    dir.Bytes.resize((size_t)capacity);
  Byte *const bytes = dir.Bytes.data();
  // As far as the image holds them; a record that needs bytes past that
  // finds the image truncated, at the point the block-by-block walk would.
  const UInt64 at = (UInt64)block * kBlockSize;
  const UInt64 inImage = at < imageSize ? (imageSize - at) / kBlockSize * kBlockSize : 0;
  UInt64 held = std::min(whole, inImage);
  // The callback takes 32-bit lengths; a directory may be 4 GiB long.
  const UInt64 kChunk = (UInt64)1 << 30;
  for (UInt64 done = 0; done < held; done += kChunk)
    if (!read(block + (UInt32)(done / kBlockSize), 0, (UInt32)std::min(kChunk, held - done), bytes + done))
      return FailReason::ReadError;
  CRunJoiner runs;
  for (UInt64 offset = 0; offset < length;) {
    if (offset + 1 > held)
      return FailReason::Truncated;
    const unsigned size = bytes[offset + kDrLength];
    // Blocks end in zeros: passed over a byte at a time, eight at a time
    // where eight are there.
    if (size == 0) {
      static const Byte kZeros[8] = {};
      const UInt64 end = std::min<UInt64>(length, held);
      offset++;
      while (offset + 8 <= end && std::memcmp(bytes + offset, kZeros, 8) == 0)
        offset += 8;
      while (offset < end && bytes[offset] == 0)
        offset++;
      continue;
    }
    if (offset + size > held && held == whole && inImage >= capacity) {
      if (!read(block + (UInt32)(whole / kBlockSize), 0, kBlockSize, bytes + whole))
        return FailReason::ReadError;
      held = capacity;
    }
    if (offset + size > held)
      return FailReason::Truncated;
    const Byte *p = bytes + offset;
    CRecordRef r;
    RETURN_IF_FAILED(DecodeRecordFields(p, size, r));
    r.Position = at + offset;
    r.Length = (Byte)size;
    offset += size;
    if (r.FileIdSize == 1 && p[r.FileIdOffset] <= 1) {
      runs.Break();
      continue;
    }
    r.FileId = p + r.FileIdOffset;
    r.SystemUse = p + r.SystemUseOffset;
    dir.Records.push_back(r);
    runs.Next(dir);
  }
  return FailReason::None;
}

struct CFrame {
  UInt32 Extent;
  // Its subdirectories: Pending[Begin .. End), from Next still to walk.
  size_t Begin, Next, End;
};

struct CPending {
  UInt32 Extent, Length;
  UInt64 Tag;
};

}  // namespace

FailReason ReadDirRecords(const CReadImageBytes &read, UInt64 imageSize, UInt32 block, UInt32 length,
                          CDirRecords &out) {
  try {
    return ReadExtent(read, imageSize, block, length, out);
  } catch (...) {
    return FailReason::OutOfMemory;
  }
}

FailReason WalkRecordTree(const CReadImageBytes &read, UInt64 imageSize, const CRecordFields &root, UInt64 rootTag,
                          CRecordVisitor &visitor) {
  try {
    CDirRecords dir;
    std::vector<UInt64> tags;
    std::vector<CPending> pending;
    std::vector<CFrame> path;
    // Visits a directory read into dir and stands it on the path.
    const auto enter = [&](UInt32 extent, UInt64 tag) {
      tags.assign(dir.Records.size(), 0);
      visitor.Directory(tag, dir, tags);
      const size_t first = pending.size();
      for (size_t i = 0; i < dir.Records.size(); i++)
        if (dir.Records[i].IsDir())
          pending.push_back({dir.Records[i].ExtentLocation, dir.Records[i].DataLength, tags[i]});
      path.push_back({extent, first, first, pending.size()});
    };
    if (!root.IsDir())
      return FailReason::None;
    CWalkLimits limits(BlocksOf(imageSize) + kDirBlockBudgetSlack);
    const auto onPath = [&](UInt32 extent) {
      return std::any_of(path.begin(), path.end(), [&](const CFrame &f) { return f.Extent == extent; });
    };
    RETURN_IF_FAILED(limits.Charge(root.ExtentLocation, root.DataLength, onPath));
    RETURN_IF_FAILED(ReadExtent(read, imageSize, root.ExtentLocation, root.DataLength, dir));
    enter(root.ExtentLocation, rootTag);
    while (!path.empty()) {
      CFrame &f = path.back();
      if (f.Next == f.End) {
        pending.resize(f.Begin);
        path.pop_back();
        continue;
      }
      const CPending child = pending[f.Next++];
      if (path.size() > kMaxDirDepth)
        return FailReason::TooDeep;
      RETURN_IF_FAILED(limits.Charge(child.Extent, child.Length, onPath));
      RETURN_IF_FAILED(ReadExtent(read, imageSize, child.Extent, child.Length, dir));
      enter(child.Extent, child.Tag);
    }
    return FailReason::None;
  } catch (...) {
    // Allocation: the visitor's tables and the records' room.
    return FailReason::OutOfMemory;
  }
}

}  // namespace NIso
}  // namespace NArchive
