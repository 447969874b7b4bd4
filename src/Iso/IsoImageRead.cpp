// Reading the image: whole blocks while the volume is opened, file data
// for the adapter afterwards.
#include "../stream/StreamUtils.h"
#include "IsoFailure.h"
#include "IsoReader.h"

namespace NArchive {
namespace NIso {

using namespace NLayout;

void CVolumeReader::ReadBlock(Byte *dest) {
  size_t size = kBlockSize;
  if (ReadUpTo(Stream, dest, &size) != S_OK)
    Fail(FailReason::ReadError);
  if (size != kBlockSize)
    Fail(FailReason::Truncated);
}

void CVolumeReader::SeekToBlock(UInt32 block) {
  if (Stream->Seek((Int64)((UInt64)block * kBlockSize), NPlatform::kFileBegin, nullptr) != S_OK)
    Fail(FailReason::ReadError);
}

HRESULT CVolumeReader::ReadFileData(const CDir &file, UInt64 offset, void *buffer, UInt32 size,
                                    UInt32 &processed) {
  processed = 0;
  const UInt64 at = (UInt64)file.ExtentLocation * kBlockSize + offset;
  // A failed seek would read other bytes than the file's.
  RINOK(Stream->Seek((Int64)at, NPlatform::kFileBegin, nullptr));
  return Stream->Read(buffer, size, &processed);
}

}  // namespace NIso
}  // namespace NArchive
