/*
 * Seeks and reads through the position kept in an entry's index node, which stands in for a
 * position per handle. SeekEntry stores a new position without holding it to the file's size, and
 * ReadEntry starts there and advances it by the bytes delivered. EntryTime leaves the position
 * alone.
 */
#include "UdfFileRead.h"

#include "../../support/TimeConvert.h"
#include "UdfIndex.h"
#include "../../Udf/UdfReader.h"

namespace NArchive {
namespace NUdf {

Int64 SeekEntry(CAdapterIndex &index, Int32 refIndex, Int64 offset, Int32 origin) {
  CIndexNode *node = index.GetNode(refIndex);
  if (!node)
    return -1;
  const CItem *item = index.GetItemOfNode(refIndex);
  switch (origin) {
    case 0:
      node->Position = (UInt64)offset;
      break;
    case 1:
      // Unsigned addition wraps, so a negative offset moves back: 50 with -20 gives 30.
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

Int32 ReadEntry(CVolumeReader &reader, CAdapterIndex &index, Int32 refIndex, void *buffer, Int32 size) {
  if (size <= 0)
    return 0;
  CIndexNode *node = index.GetNode(refIndex);
  const CItem *item = index.GetItemOfNode(refIndex);
  if (!node || !item)
    return 0;
  // Starts at zero so that a read that delivers nothing leaves the position unchanged.
  UInt32 done = 0;
  reader.ReadData(*item, node->Position, buffer, (UInt32)size, done);
  node->Position += done;
  return (Int32)done;
}

NPlatform::FileTime EntryTime(const CAdapterIndex &index, Int32 refIndex) {
  const CItem *item = index.GetItemOfNode(refIndex);
  if (!item)
    return NPlatform::FileTime{0, 0};
  const CTimestamp &t = item->ModificationTime;
  return ConvertUdfDate(UdfDateFields{t.Year, t.Month, t.Day, t.Hour, t.Minute, t.Second});
}

}  // namespace NUdf
}  // namespace NArchive
