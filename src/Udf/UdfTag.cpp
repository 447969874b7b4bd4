#include "UdfTag.h"

#include "../common/ByteOrder.h"
#include "UdfCrc16.h"
#include "UdfLayout.h"

namespace NArchive {
namespace NUdf {

using namespace NLayout;

FailReason CTag::Parse(const Byte *p, size_t size) {
  if (size < kTagSize)
    return FailReason::Truncated;
  unsigned sum = 0;
  for (unsigned i = 0; i < kTagSize; i++)
    if (i != kTagChecksum)
      sum += p[i];
  if ((Byte)sum != p[kTagChecksum])
    return FailReason::TagChecksum;
  if (p[kTagReserved] != 0)
    return FailReason::BadDescriptor;
  Id = GetLe16(p + kTagId);
  Version = GetLe16(p + kTagVersion);
  const size_t crcLength = GetLe16(p + kTagCrcLength);
  // The CRC may not cover bytes that are not there.
  if (size - kTagSize < crcLength)
    return FailReason::Truncated;
  return Crc16(p + kTagSize, crcLength) == GetLe16(p + kTagCrc) ? FailReason::None : FailReason::TagCrc;
}

}  // namespace NUdf
}  // namespace NArchive
