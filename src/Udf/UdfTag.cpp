#include "UdfTag.h"

#include "../common/ByteOrder.h"
#include "UdfCrc16.h"
#include "UdfLayout.h"

namespace NArchive {
namespace NUdf {

using namespace NLayout;

namespace {

// The 16 bytes' sum modulo 256, eight at a time: pairs of bytes added in
// 16-bit lanes, the lanes added by one multiply.
Byte TagByteSum(const Byte *p) {
  const UInt64 kLanes = 0x00FF00FF00FF00FFull;
  const UInt64 a = GetLe64(p), b = GetLe64(p + 8);
  const UInt64 lanes = (a & kLanes) + ((a >> 8) & kLanes) + (b & kLanes) + ((b >> 8) & kLanes);
  return (Byte)((lanes * 0x0001000100010001ull) >> 48);
}

}  // namespace

FailReason CTag::Parse(const Byte *p, size_t size) {
  if (size < kTagSize)
    return FailReason::Truncated;
  static_assert(kTagSize == 16, "the checksum sums two words");
  if ((Byte)(TagByteSum(p) - p[kTagChecksum]) != p[kTagChecksum])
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
