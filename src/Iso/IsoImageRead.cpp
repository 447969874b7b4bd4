// Reading the image: whole blocks while the volume is opened, file data
// for the adapter afterwards.
#include "../stream/StreamUtils.h"
#include "IsoReader.h"

namespace NArchive {
namespace NIso {

using namespace NLayout;

FailReason CVolumeReader::ReadBlock(Byte *dest) {
  size_t size = kBlockSize;
  if (ReadUpTo(Stream, dest, &size) != S_OK)
    return FailReason::ReadError;
  if (size != kBlockSize)
    return FailReason::Truncated;
  return FailReason::None;
}

FailReason CVolumeReader::SeekToBlock(UInt32 block) {
  if (Stream->Seek((Int64)((UInt64)block * kBlockSize), NPlatform::kFileBegin, nullptr) != S_OK)
    return FailReason::ReadError;
  return FailReason::None;
}

HRESULT CVolumeReader::ReadFileData(const CDir &file, UInt64 offset, void *buffer, UInt32 size,
                                    UInt32 &processed) {
  processed = 0;
  // Extents in turn, so that a read across the end of one goes on in the
  // next; within one, a single platform read.
  for (unsigned i = file.FindExtent(offset); i < file.NumExtents() && processed < size; i++) {
    const CExtentPart part = file.GetExtent(i);
    const UInt64 into = offset + processed - part.Start;
    if (into >= part.Length)
      continue;
    const UInt64 left = part.Length - into;
    const UInt32 want = size - processed < left ? size - processed : (UInt32)left;
    // A failed seek would read other bytes than the file's.
    RETURN_IF_NOT_OK(Stream->Seek((Int64)((UInt64)part.Extent * kBlockSize + into), NPlatform::kFileBegin, nullptr));
    UInt32 got = 0;
    const HRESULT result = Stream->Read(static_cast<Byte *>(buffer) + processed, want, &got);
    if (result != S_OK)
      return processed ? S_OK : result;
    processed += got;
    if (got < want)
      break;
  }
  return S_OK;
}

}  // namespace NIso
}  // namespace NArchive
