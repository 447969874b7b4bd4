#include "UdfTag.h"

#include "../common/ByteOrder.h"
#include "UdfCrc16.h"
#include "UdfLayout.h"

namespace NArchive {
namespace NUdf {

using namespace NLayout;

HRESULT CTag::Parse(const Byte *p, size_t size) {
  if (size < kTagSize)
    return S_FALSE;
  unsigned sum = 0;
  for (unsigned i = 0; i < kTagSize; i++)
    if (i != kTagChecksum)
      sum += p[i];
  if ((Byte)sum != p[kTagChecksum])
    return S_FALSE;
  if (p[kTagReserved] != 0)
    return S_FALSE;
  Id = GetLe16(p + kTagId);
  Version = GetLe16(p + kTagVersion);
  const size_t crcLength = GetLe16(p + kTagCrcLength);
  if (size - kTagSize < crcLength)
    return S_FALSE;
  return Crc16(p + kTagSize, crcLength) == GetLe16(p + kTagCrc) ? S_OK : S_FALSE;
}

}  // namespace NUdf
}  // namespace NArchive
