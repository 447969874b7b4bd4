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

// The limit is exclusive: an item of 1 GiB or more is refused before anything is allocated, which
// also keeps its size within a 32-bit size_t.
const UInt64 kMaxItemDataSize = (UInt64)1 << 30;

}  // namespace

// Sums the lengths the descriptors claim, whatever the type of each extent, in 64 bits so that
// many long extents do not wrap. ReadDirectory compares the result with the item's Size before it
// reads a directory.
UInt64 CVolumeReader::ChunkSize(const CItem &item) const {
  if (item.IsInline)
    return item.InlineData.Size();
  UInt64 size = 0;
  for (const CMyExtent &e : ExtentsOf(item))
    size += e.GetLength();
  return size;
}

// A reference at or beyond the number of maps names no partition: -1.
int CVolumeReader::PartitionIndexOf(int volIndex, UInt32 partitionRef) const {
  // The volume index is not checked, so callers must pass that of an existing volume; just the
  // partition reference, which comes from the image, is tested.
  const CLogVol &vol = LogVols[(unsigned)volIndex];
  if (partitionRef >= vol.PartitionMaps.Size())
    return -1;
  return vol.PartitionMaps[partitionRef].PartitionIndex;
}

// Two units meet here: a partition starts at a sector, while blockPos counts blocks of the logical
// volume. With blocks of 2048 bytes, block 3 lies 6144 bytes after the partition's start. The
// widening to 64 bits comes before the shift and the product, which could overflow 32 bits.
UInt64 CVolumeReader::BlockOffset(const CPartition &partition, const CLogVol &vol, UInt32 blockPos) const {
  return ((UInt64)partition.StartSector << SectorSizeLog) + (UInt64)blockPos * vol.BlockSize;
}

// The bound depends on the map: a virtual partition ends with its table, a metadata partition with
// its mapped size, and others with the partition's sectors. A true result also proves that
// partitionRef names a map, so callers may index PartitionMaps with it afterwards.
bool CVolumeReader::ExtentInPartition(int volIndex, UInt32 partitionRef, UInt32 blockPos, UInt32 length) const {
  const int p = PartitionIndexOf(volIndex, partitionRef);
  if (p < 0)
    return false;
  const CLogVol &vol = LogVols[(unsigned)volIndex];
  const CPartitionMap &map = vol.PartitionMaps[partitionRef];
  switch (map.Kind) {
    case EMapKind::Virtual:
      // The length is rounded up to whole blocks, as the table has one entry for each. With blocks
      // of 2048 bytes, 2049 bytes from block 10 take blocks 10 and 11, so the table needs at least
      // 12 entries.
      return (UInt64)blockPos + (length + (UInt64)vol.BlockSize - 1) / vol.BlockSize <= map.Vat.Size();
    case EMapKind::Metadata:
      return (UInt64)blockPos * vol.BlockSize + length <= map.MetadataSize;
    default:
      break;
  }
  const CPartition &partition = Partitions[(unsigned)p];
  const UInt64 end = BlockOffset(partition, vol, blockPos) + length;
  return end <= ((UInt64)partition.StartSector + partition.LengthInSectors) << SectorSizeLog;
}

// Partitions may claim more than the image holds; what is allocated for an
// extent must be backed by the image itself. A mapped partition's blocks
// are checked one run at a time where they are read.
bool CVolumeReader::ExtentInImage(int volIndex, UInt32 partitionRef, UInt32 blockPos, UInt32 length) const {
  if (!ExtentInPartition(volIndex, partitionRef, blockPos, length))
    return false;
  const CPartitionMap &map = LogVols[(unsigned)volIndex].PartitionMaps[partitionRef];
  // The blocks may be scattered, so no single end offset exists to compare. The length alone is
  // bounded here, which still limits what a caller allocates; Locate checks the position of each
  // run.
  if (map.Kind == EMapKind::Virtual || map.Kind == EMapKind::Metadata)
    return length <= ImageSize;
  const CPartition &partition = Partitions[(unsigned)PartitionIndexOf(volIndex, partitionRef)];
  return BlockOffset(partition, LogVols[(unsigned)volIndex], blockPos) + length <= ImageSize;
}

// Turns a byte position within the partition's own space into an image offset, and gives in run
// how many of the want bytes follow on contiguously there. For a nonzero want, a successful run is
// nonzero too, so callers that loop by run make progress. Use offset and run only when the result
// is None.
FailReason CVolumeReader::Locate(int volIndex, UInt32 partitionRef, UInt64 at, UInt32 want, UInt64 &offset,
                                 UInt32 &run, bool mirror) const {
  const int p = PartitionIndexOf(volIndex, partitionRef);
  if (p < 0)
    return FailReason::BadPartitionReference;
  const CLogVol &vol = LogVols[(unsigned)volIndex];
  const CPartitionMap &map = vol.PartitionMaps[partitionRef];
  const CPartition &partition = Partitions[(unsigned)p];
  const UInt64 base = (UInt64)partition.StartSector << SectorSizeLog;
  const UInt64 partitionBytes = (UInt64)partition.LengthInSectors << SectorSizeLog;
  const UInt32 blockSize = vol.BlockSize;
  UInt64 inPartition = at;
  run = want;
  switch (map.Kind) {
    case EMapKind::Physical:
      break;
    case EMapKind::Sparable: {
      const UInt64 block = at / blockSize;
      // Sparing replaces whole packets, so a run must stop at the packet's end. With packets of 32
      // blocks of 2048 bytes, position 70000 is in block 34, hence packet 32, which ends at 131072
      // and leaves 61072 bytes.
      const UInt64 packet = block - block % map.PacketLength;
      const UInt64 packetEnd = (packet + map.PacketLength) * blockSize;
      if (packetEnd - at < run)
        run = (UInt32)(packetEnd - at);
      // A binary search for the first entry not below the packet; it needs Sparing sorted by
      // Original in ascending order.
      unsigned lo = 0, hi = map.Sparing.Size();
      while (lo < hi) {
        const unsigned mid = (lo + hi) / 2;
        if (map.Sparing[mid].Original < packet)
          lo = mid + 1;
        else
          hi = mid;
      }
      if (lo < map.Sparing.Size() && map.Sparing[lo].Original == packet) {
        // The replacement is addressed in sectors of the image, not in blocks of the partition, so
        // this path returns without the partition check below. The distance into the packet is
        // kept: 4464 bytes for position 70000 above.
        offset = ((UInt64)map.Sparing[lo].Mapped << SectorSizeLog) + (at - packet * blockSize);
        // The table's entries were checked to lie in the image.
        return offset + run <= ImageSize ? FailReason::None : FailReason::ExtentOutsideImage;
      }
      break;
    }
    case EMapKind::Virtual: {
      const UInt64 block = at / blockSize;
      if (block >= map.Vat.Size())
        return FailReason::ExtentOutsidePartition;
      const UInt32 physical = map.Vat[(unsigned)block];
      if (physical == kVatUnused)
        return FailReason::BadVirtualTable;
      // Neighbouring virtual blocks can map to unrelated physical ones, so a run ends with its
      // block. With blocks of 2048 bytes, position 5000 is 904 bytes into block 2, and the run is
      // at most 1144 bytes.
      const UInt32 within = (UInt32)(at % blockSize);
      if (blockSize - within < run)
        run = blockSize - within;
      inPartition = (UInt64)physical * blockSize + within;
      break;
    }
    case EMapKind::Metadata: {
      // A request for the mirror falls back to the main extents where there is no mirror.
      const CRecordVector<CMyExtent> &extents = mirror && !map.Mirror.IsEmpty() ? map.Mirror : map.Metadata;
      // The extents form one continuous space in list order, with start as the position where
      // extent i begins. For extents of 4096 and 8192 bytes, position 6000 falls in the second,
      // 1904 bytes in, with 6288 bytes left.
      UInt64 start = 0;
      unsigned i = 0;
      for (; i < extents.Size(); i++) {
        const UInt64 length = extents[i].GetLength();
        if (at < start + length)
          break;
        start += length;
      }
      if (i == extents.Size())
        return FailReason::ExtentOutsidePartition;
      const UInt64 left = start + extents[i].GetLength() - at;
      if (left < run)
        run = (UInt32)left;
      inPartition = (UInt64)extents[i].BlockPos * blockSize + (at - start);
      break;
    }
  }
  // Position first, then the room left: the subtraction cannot wrap once the first test has
  // passed, and no sum is formed that could overflow. The image check below works the same way.
  if (inPartition > partitionBytes || partitionBytes - inPartition < run)
    return FailReason::ExtentOutsidePartition;
  offset = base + inPartition;
  if (offset > ImageSize || ImageSize - offset < run)
    return FailReason::ExtentOutsideImage;
  return FailReason::None;
}

// The order of the tests picks the reason. ExtentInPartition also fails for a bad reference, so
// that case is singled out first, and a failure of the last test can then only concern the image.
FailReason CVolumeReader::ExtentCheck(int volIndex, UInt32 partitionRef, UInt32 blockPos, UInt32 length) const {
  if (PartitionIndexOf(volIndex, partitionRef) < 0)
    return FailReason::BadPartitionReference;
  if (!ExtentInPartition(volIndex, partitionRef, blockPos, length))
    return FailReason::ExtentOutsidePartition;
  if (!ExtentInImage(volIndex, partitionRef, blockPos, length))
    return FailReason::ExtentOutsideImage;
  return FailReason::None;
}

// An item without extents passes.
bool CVolumeReader::ItemExtentsInPartition(int volIndex, const CItem &item) const {
  for (const CMyExtent &e : ExtentsOf(item))
    if (!ExtentInPartition(volIndex, e.PartitionRef, e.BlockPos, e.GetLength()))
      return false;
  return true;
}

// A physical extent is contiguous in the image and takes one read. On other maps the extent is
// gathered run by run, and the runs are joined in buffer, which must hold length bytes.
FailReason CVolumeReader::ReadBlocks(int volIndex, UInt32 partitionRef, UInt32 blockPos, UInt32 length,
                                     Byte *buffer, UInt32 ahead) {
  if (!ExtentInPartition(volIndex, partitionRef, blockPos, length))
    return FailReason::ExtentOutsidePartition;
  const CLogVol &vol = LogVols[(unsigned)volIndex];
  if (vol.PartitionMaps[partitionRef].Kind == EMapKind::Physical) {
    const CPartition &partition = Partitions[(unsigned)PartitionIndexOf(volIndex, partitionRef)];
    return StreamResult(
        _readAhead.Read(Stream, ImageSize, BlockOffset(partition, vol, blockPos), length, buffer, ahead));
  }
  const UInt64 start = (UInt64)blockPos * vol.BlockSize;
  for (UInt32 done = 0; done < length;) {
    UInt64 offset;
    UInt32 run;
    RETURN_IF_FAILED(Locate(volIndex, partitionRef, start + done, length - done, offset, run));
    RETURN_IF_FAILED(StreamResult(_readAhead.Read(Stream, ImageSize, offset, run, buffer + done, ahead)));
    done += run;
  }
  return FailReason::None;
}

// The reference in icb must be checked beforehand, as ReadFileEntry does with ExtentCheck, because
// it indexes the maps directly. The pointer given in p may lead into _entryBlock, which a later
// call can refill, so the block should be parsed before the next one is viewed.
FailReason CVolumeReader::ViewBlock(int volIndex, const CLongAd &icb, const Byte *&p, bool mirror, UInt32 ahead) {
  const UInt32 length = icb.GetLength();
  const CLogVol &vol = LogVols[(unsigned)volIndex];
  UInt64 offset;
  if (vol.PartitionMaps[icb.PartitionRef].Kind == EMapKind::Physical) {
    offset = BlockOffset(Partitions[(unsigned)PartitionIndexOf(volIndex, icb.PartitionRef)], vol, icb.BlockPos);
  } else {
    UInt32 run;
    RETURN_IF_FAILED(
        Locate(volIndex, icb.PartitionRef, (UInt64)icb.BlockPos * vol.BlockSize, length, offset, run, mirror));
    // A block split between two runs of the space is read into the spare
    // block.
    if (run != length) {
      _entryBlock.Alloc(length);
      RETURN_IF_FAILED(ReadBlocks(volIndex, icb.PartitionRef, icb.BlockPos, length, _entryBlock));
      p = _entryBlock;
      return FailReason::None;
    }
    // The space beyond the block may lie elsewhere in the image.
    ahead = CReadAhead::kWindowSize;
  }
  return StreamResult(_readAhead.View(Stream, ImageSize, offset, length, _entryBlock, p, ahead));
}

// A few entries on in a run, so that its first bytes are near when it is
// read; a view's pages come from the system's cache, not the processor's.
void CVolumeReader::PrefetchEntry(int volIndex, const CLongAd &icb, UInt32 ahead) const {
  const UInt32 kEntriesOn = 4;
  const CLogVol &vol = LogVols[(unsigned)volIndex];
  const int p = PartitionIndexOf(volIndex, icb.PartitionRef);
  // A negative p must be ruled out before the reference indexes the maps. The span ahead starts at
  // this entry's block, so it has to cover at least five blocks for the one four further on to be
  // inside it: with blocks of 2048 bytes, 8192 is too little and 10240 is enough.
  if (p < 0 || vol.PartitionMaps[icb.PartitionRef].Kind != EMapKind::Physical ||
      ahead / vol.BlockSize <= kEntriesOn)
    return;
  // The fixed part and a few allocation descriptors: what parsing reads.
  const UInt32 kEntryHead = kFeFixedSize + 2 * kLongAdSize;
  _readAhead.Prefetch(BlockOffset(Partitions[(unsigned)p], vol, icb.BlockPos + kEntriesOn), kEntryHead);
}

FailReason CVolumeReader::ReadLongAd(int volIndex, const CLongAd &longAd, Byte *buffer) {
  return ReadBlocks(volIndex, longAd.PartitionRef, longAd.BlockPos, longAd.GetLength(), buffer);
}

FailReason CVolumeReader::ReadItemData(int volIndex, const CItem &item, CByteBuffer &buffer) {
  if (item.Size >= kMaxItemDataSize)
    return FailReason::TooManyEntries;
  if (item.IsInline) {
    buffer.CopyFrom(item.InlineData, item.InlineData.Size());
    return FailReason::None;
  }
  // Nothing is allocated for more than the image holds.
  if (item.Size > ImageSize)
    return FailReason::ExtentOutsideImage;
  UInt64 total = 0;
  // All extents are checked before the buffer is allocated, so a bad one late in the list costs
  // neither memory nor reads. A failure of any kind, a bad partition reference included, is
  // reported here as ExtentOutsideImage.
  for (const CMyExtent &e : ExtentsOf(item)) {
    if (!ExtentInImage(volIndex, e.PartitionRef, e.BlockPos, e.GetLength()))
      return FailReason::ExtentOutsideImage;
    total += e.GetLength();
  }
  // The buffer gets item.Size bytes while the reads advance by extent lengths; without this test,
  // longer extents would write past its end.
  if (total > item.Size)
    return FailReason::BadAllocation;
  buffer.Alloc((size_t)item.Size);
  size_t done = 0;
  // The whole of the data is wanted, and nothing near it.
  for (const CMyExtent &e : ExtentsOf(item)) {
    RETURN_IF_FAILED(ReadBlocks(volIndex, e.PartitionRef, e.BlockPos, e.GetLength(), buffer + done, 0));
    done += e.GetLength();
  }
  return FailReason::None;
}

// The length word goes into the check whole, type bits included.
FailReason CVolumeReader::ReadExtentPart(const CMyExtent &extent, UInt32 offset, Byte *buffer, UInt32 size) {
  if (!ExtentInPartition(0, extent.PartitionRef, extent.BlockPos, extent.LengthAndType))
    return FailReason::ExtentOutsidePartition;
  const CLogVol &vol = LogVols[0];
  UInt64 at = 0;
  // For a physical map this value stays, so the loop makes a single pass from the one position
  // computed below. For the others Locate sets both position and run on each pass.
  UInt32 run = size;
  if (vol.PartitionMaps[extent.PartitionRef].Kind == EMapKind::Physical) {
    at = BlockOffset(Partitions[(unsigned)PartitionIndexOf(0, extent.PartitionRef)], vol, extent.BlockPos) + offset;
  }
  const UInt64 start = (UInt64)extent.BlockPos * vol.BlockSize + offset;
  for (UInt32 done = 0; done < size; done += run) {
    if (vol.PartitionMaps[extent.PartitionRef].Kind != EMapKind::Physical) {
      const FailReason reason = Locate(0, extent.PartitionRef, start + done, size - done, at, run);
      if (reason != FailReason::None)
        return reason;
    }
    if (Stream->Seek((Int64)at, NPlatform::kFileBegin, nullptr) != S_OK)
      return FailReason::ReadError;
    const HRESULT result = ReadExact(Stream, buffer + done, run);
    // S_FALSE becomes Truncated and other failures ReadError. Runs read earlier have already been
    // written to the buffer.
    if (result != S_OK)
      return result == S_FALSE ? FailReason::Truncated : FailReason::ReadError;
  }
  return FailReason::None;
}

// Copies up to size bytes from offset and counts them in done. Reaching the end of the data is no
// failure: the result is None with done below size. After a failure, done covers the extents
// completed before it. With Size 5000, two extents of 4096 and a request for 2000 bytes at 4000,
// the extents give 96 and 904 bytes, so done is 1000.
FailReason CVolumeReader::ReadData(const CItem &item, UInt64 offset, void *buffer, UInt32 size, UInt32 &done) {
  done = 0;
  Byte *dest = static_cast<Byte *>(buffer);
  const UInt64 dataEnd = item.Size;
  if (item.IsInline) {
    // The stored bytes and the stated size may differ, and the smaller one ends the data.
    const UInt64 end = item.InlineData.Size() < dataEnd ? item.InlineData.Size() : dataEnd;
    if (offset >= end)
      return FailReason::None;
    const UInt64 left = end - offset;
    done = left < size ? (UInt32)left : size;
    std::memcpy(dest, item.InlineData + offset, done);
    return FailReason::None;
  }
  UInt64 start = 0;
  for (const CMyExtent &e : ExtentsOf(item)) {
    if (done == size || start >= dataEnd || e.GetType() == kExtentNextAllocation)
      break;
    const UInt64 extentEnd = start + e.GetLength();
    const UInt64 end = extentEnd < dataEnd ? extentEnd : dataEnd;
    const UInt64 at = offset + done;
    // Extents that end at or before the wanted position are passed over. Those before this one
    // were passed or used up, so at is not below start, and the difference given to ReadExtentPart
    // fits in 32 bits.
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

namespace {

// Extends the last piece where the new one continues it, so image pieces at 4096 and 6144 of 2048
// bytes each become one of 4096. Zeros have no place in the image, so two in a row join whatever
// their offsets.
void AddPiece(CRecordVector<CDataPiece> &pieces, CDataPiece::EKind kind, UInt64 offset, UInt64 length) {
  if (!pieces.IsEmpty()) {
    CDataPiece &last = pieces.Back();
    if (last.Kind == kind && (kind == CDataPiece::Zeros || last.Offset + last.Length == offset)) {
      last.Length += length;
      return;
    }
  }
  pieces.Add(CDataPiece{kind, offset, length});
}

}  // namespace

// Resolves the data as ReadData does, but lists where they lie instead of reading them. Pieces
// come in file order without gaps, so a piece's place in the file is the sum of the lengths before
// it. After a failure the list may hold the pieces found so far, and should not be used.
FailReason CVolumeReader::GetDataPieces(const CItem &item, CRecordVector<CDataPiece> &pieces) const {
  pieces.Clear();
  const UInt64 dataEnd = item.Size;
  if (item.IsInline) {
    const UInt64 n = item.InlineData.Size() < dataEnd ? item.InlineData.Size() : dataEnd;
    if (n > 0)
      AddPiece(pieces, CDataPiece::Inline, 0, n);
    return FailReason::None;
  }
  UInt64 start = 0;
  for (const CMyExtent &e : ExtentsOf(item)) {
    if (start >= dataEnd || e.GetType() == kExtentNextAllocation)
      break;
    // The last extent is cut at the end of the data. The subtraction cannot wrap, as the loop has
    // ended if start reached dataEnd.
    const UInt64 length = e.GetLength() < dataEnd - start ? e.GetLength() : dataEnd - start;
    // Advanced by the full length, and before the branches that continue, so that later extents
    // keep their place in the file.
    start += e.GetLength();
    if (length == 0)
      continue;
    if (e.GetType() != kExtentRecorded) {
      AddPiece(pieces, CDataPiece::Zeros, 0, length);
      continue;
    }
    if (!ExtentInPartition(0, e.PartitionRef, e.BlockPos, e.LengthAndType))
      return FailReason::ExtentOutsidePartition;
    const CLogVol &vol = LogVols[0];
    if (vol.PartitionMaps[e.PartitionRef].Kind == EMapKind::Physical) {
      const CPartition &partition = Partitions[(unsigned)PartitionIndexOf(0, e.PartitionRef)];
      AddPiece(pieces, CDataPiece::Image, BlockOffset(partition, vol, e.BlockPos), length);
      continue;
    }
    const UInt64 first = (UInt64)e.BlockPos * vol.BlockSize;
    // Runs split at packet or block borders but adjacent in the image are joined again by
    // AddPiece.
    for (UInt64 done = 0; done < length;) {
      UInt64 offset;
      UInt32 run;
      const FailReason reason = Locate(0, e.PartitionRef, first + done, (UInt32)(length - done), offset, run);
      if (reason != FailReason::None)
        return reason;
      AddPiece(pieces, CDataPiece::Image, offset, run);
      done += run;
    }
  }
  return FailReason::None;
}

}  // namespace NUdf
}  // namespace NArchive
