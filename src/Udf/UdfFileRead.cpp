// A file's data and date, through the read position of its index node.
#include <cstring>

#include "../support/TimeConvert.h"
#include "UdfReader.h"

namespace NArchive {
namespace NUdf {

using namespace NLayout;

Int64 CVolumeReader::SeekFile(Int32 refIndex, Int64 offset, Int32 origin) {
  CIndexNode *node = GetNode(refIndex);
  if (!node)
    return -1;
  const CItem *item = GetItemOfNode(refIndex);
  // No clamping: a negative result is kept as a very large position.
  switch (origin) {
    case 0:
      node->Position = (UInt64)offset;
      break;
    case 1:
      node->Position += (UInt64)offset;
      break;
    case 2:
      node->Position = (item ? item->Size : 0) - (UInt64)offset;
      break;
    default:
      break;
  }
  return (Int64)node->Position;
}

// Reads stop at the information length, and at the first extent that
// continues the allocation descriptors: neither is file data. Extents
// allocated or not but never recorded read as zeros.
Int32 CVolumeReader::ReadFileData(Int32 refIndex, void *buffer, Int32 size) {
  if (size <= 0)
    return 0;
  CIndexNode *node = GetNode(refIndex);
  if (!node)
    return 0;
  const CItem *item = GetItemOfNode(refIndex);
  if (!item)
    return 0;
  Byte *dest = static_cast<Byte *>(buffer);
  const UInt64 dataEnd = item->Size;
  if (item->IsInline) {
    const UInt64 end = item->InlineData.Size() < dataEnd ? item->InlineData.Size() : dataEnd;
    if (node->Position >= end)
      return 0;
    const UInt64 left = end - node->Position;
    const UInt32 count = left < (UInt64)size ? (UInt32)left : (UInt32)size;
    std::memcpy(dest, item->InlineData + node->Position, count);
    node->Position += count;
    return (Int32)count;
  }
  UInt32 done = 0;
  UInt64 start = 0;
  for (const CMyExtent &e : item->Extents) {
    if (start >= dataEnd || e.GetType() == kExtentNextAllocation)
      break;
    const UInt64 extentEnd = start + e.GetLength();
    const UInt64 end = extentEnd < dataEnd ? extentEnd : dataEnd;
    if (end > node->Position) {
      const UInt64 left = end - node->Position;
      const UInt32 want = (UInt32)size - done;
      const UInt32 count = left < want ? (UInt32)left : want;
      if (e.GetType() == kExtentRecorded) {
        if (ReadExtentPart(e, (Int32)(node->Position - start), dest + done, count) != S_OK)
          break;
      } else {
        std::memset(dest + done, 0, count);
      }
      done += count;
      node->Position += count;
      if (done == (UInt32)size)
        break;
    }
    start = extentEnd;
  }
  return (Int32)done;
}

NPlatform::FileTime CVolumeReader::GetFileTime(Int32 refIndex) const {
  const CItem *item = GetItemOfNode(refIndex);
  if (!item)
    return NPlatform::FileTime{0, 0};
  const CTimestamp &t = item->ModificationTime;
  return ConvertUdfDate(UdfDateFields{t.Year, t.Month, t.Day, t.Hour, t.Minute, t.Second});
}

}  // namespace NUdf
}  // namespace NArchive
