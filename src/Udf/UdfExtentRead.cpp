// Positions of logical blocks, the checks that extents lie inside their
// partitions and the image, and reading over them: metadata while opening,
// file data afterwards.
#include <cstring>

#include "../stream/StreamUtils.h"
#include "UdfReader.h"

namespace NArchive {
namespace NUdf {

using namespace NLayout;

namespace {

const UInt64 kMaxItemDataSize = (UInt64)1 << 30;

}  // namespace

UInt64 CItem::GetChunkSize() const {
  if (IsInline)
    return InlineData.Size();
  UInt64 size = 0;
  for (const CMyExtent &e : Extents)
    size += e.GetLength();
  return size;
}

// A reference at or beyond the number of maps names no partition: -1.
int CVolumeReader::PartitionIndexOf(int volIndex, UInt32 partitionRef) const {
  const CLogVol &vol = LogVols[(unsigned)volIndex];
  if (partitionRef >= vol.PartitionMaps.Size())
    return -1;
  return vol.PartitionMaps[partitionRef].PartitionIndex;
}

UInt64 CVolumeReader::BlockOffset(const CPartition &partition, const CLogVol &vol, UInt32 blockPos) const {
  return ((UInt64)partition.StartSector << SectorSizeLog) + (UInt64)blockPos * vol.BlockSize;
}

bool CVolumeReader::ExtentInPartition(int volIndex, UInt32 partitionRef, UInt32 blockPos, UInt32 length) const {
  const int p = PartitionIndexOf(volIndex, partitionRef);
  if (p < 0)
    return false;
  const CPartition &partition = Partitions[(unsigned)p];
  const UInt64 end = BlockOffset(partition, LogVols[(unsigned)volIndex], blockPos) + length;
  return end <= ((UInt64)partition.StartSector + partition.LengthInSectors) << SectorSizeLog;
}

// Partitions may claim more than the image holds; what is allocated for an
// extent must be backed by the image itself.
bool CVolumeReader::ExtentInImage(int volIndex, UInt32 partitionRef, UInt32 blockPos, UInt32 length) const {
  if (!ExtentInPartition(volIndex, partitionRef, blockPos, length))
    return false;
  const CPartition &partition = Partitions[(unsigned)PartitionIndexOf(volIndex, partitionRef)];
  return BlockOffset(partition, LogVols[(unsigned)volIndex], blockPos) + length <= ImageSize;
}

FailReason CVolumeReader::ExtentCheck(int volIndex, UInt32 partitionRef, UInt32 blockPos, UInt32 length) const {
  if (PartitionIndexOf(volIndex, partitionRef) < 0)
    return FailReason::BadPartitionReference;
  if (!ExtentInPartition(volIndex, partitionRef, blockPos, length))
    return FailReason::ExtentOutsidePartition;
  if (!ExtentInImage(volIndex, partitionRef, blockPos, length))
    return FailReason::ExtentOutsideImage;
  return FailReason::None;
}

bool CVolumeReader::ItemExtentsInPartition(int volIndex, const CItem &item) const {
  for (const CMyExtent &e : item.Extents)
    if (!ExtentInPartition(volIndex, e.PartitionRef, e.BlockPos, e.GetLength()))
      return false;
  return true;
}

bool CVolumeReader::ReadBlocks(int volIndex, UInt32 partitionRef, UInt32 blockPos, UInt32 length, Byte *buffer) {
  if (!ExtentInPartition(volIndex, partitionRef, blockPos, length))
    return Fail(FailReason::ExtentOutsidePartition);
  const CPartition &partition = Partitions[(unsigned)PartitionIndexOf(volIndex, partitionRef)];
  return StreamResult(_readAhead.Read(Stream, ImageSize,
                                      BlockOffset(partition, LogVols[(unsigned)volIndex], blockPos), length, buffer));
}

bool CVolumeReader::ReadLongAd(int volIndex, const CLongAd &longAd, Byte *buffer) {
  return ReadBlocks(volIndex, longAd.PartitionRef, longAd.BlockPos, longAd.GetLength(), buffer);
}

bool CVolumeReader::ReadItemData(int volIndex, const CItem &item, CByteBuffer &buffer) {
  if (item.Size >= kMaxItemDataSize)
    return Fail(FailReason::TooManyEntries);
  if (item.IsInline) {
    buffer.CopyFrom(item.InlineData, item.InlineData.Size());
    return true;
  }
  // Nothing is allocated for more than the image holds.
  if (item.Size > ImageSize)
    return Fail(FailReason::ExtentOutsideImage);
  UInt64 total = 0;
  for (const CMyExtent &e : item.Extents) {
    if (!ExtentInImage(volIndex, e.PartitionRef, e.BlockPos, e.GetLength()))
      return Fail(FailReason::ExtentOutsideImage);
    total += e.GetLength();
  }
  if (total > item.Size)
    return Fail(FailReason::BadAllocation);
  buffer.Alloc((size_t)item.Size);
  size_t done = 0;
  for (const CMyExtent &e : item.Extents) {
    if (!ReadBlocks(volIndex, e.PartitionRef, e.BlockPos, e.GetLength(), buffer + done))
      return false;
    done += e.GetLength();
  }
  return true;
}

// The length word goes into the check whole, type bits included.
FailReason CVolumeReader::ReadExtentPart(const CMyExtent &extent, UInt32 offset, Byte *buffer, UInt32 size) {
  if (!ExtentInPartition(0, extent.PartitionRef, extent.BlockPos, extent.LengthAndType))
    return FailReason::ExtentOutsidePartition;
  const CPartition &partition = Partitions[(unsigned)PartitionIndexOf(0, extent.PartitionRef)];
  const UInt64 at = BlockOffset(partition, LogVols[0], extent.BlockPos) + offset;
  if (Stream->Seek((Int64)at, NPlatform::kFileBegin, nullptr) != S_OK)
    return FailReason::ReadError;
  const HRESULT result = ReadExact(Stream, buffer, size);
  return result == S_OK ? FailReason::None : result == S_FALSE ? FailReason::Truncated : FailReason::ReadError;
}

FailReason CVolumeReader::ReadData(const CItem &item, UInt64 offset, void *buffer, UInt32 size, UInt32 &done) {
  done = 0;
  Byte *dest = static_cast<Byte *>(buffer);
  const UInt64 dataEnd = item.Size;
  if (item.IsInline) {
    const UInt64 end = item.InlineData.Size() < dataEnd ? item.InlineData.Size() : dataEnd;
    if (offset >= end)
      return FailReason::None;
    const UInt64 left = end - offset;
    done = left < size ? (UInt32)left : size;
    std::memcpy(dest, item.InlineData + offset, done);
    return FailReason::None;
  }
  UInt64 start = 0;
  for (const CMyExtent &e : item.Extents) {
    if (done == size || start >= dataEnd || e.GetType() == kExtentNextAllocation)
      break;
    const UInt64 extentEnd = start + e.GetLength();
    const UInt64 end = extentEnd < dataEnd ? extentEnd : dataEnd;
    const UInt64 at = offset + done;
    if (end > at) {
      const UInt64 left = end - at;
      const UInt32 want = size - done;
      const UInt32 count = left < want ? (UInt32)left : want;
      if (e.GetType() == kExtentRecorded) {
        const FailReason reason = ReadExtentPart(e, (UInt32)(at - start), dest + done, count);
        if (reason != FailReason::None)
          return reason;
      } else {
        std::memset(dest + done, 0, count);
      }
      done += count;
    }
    start = extentEnd;
  }
  return FailReason::None;
}

}  // namespace NUdf
}  // namespace NArchive
