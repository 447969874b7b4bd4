#include "UdfTag.h"

#include "UdfCrc16.h"
#include "UdfRecords.h"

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
  Id = GetUi16(p + kTagId);
  Version = GetUi16(p + kTagVersion);
  const size_t crcLength = GetUi16(p + kTagCrcLength);
  if (size - kTagSize < crcLength)
    return S_FALSE;
  return Crc16(p + kTagSize, crcLength) == GetUi16(p + kTagCrc) ? S_OK : S_FALSE;
}

}  // namespace NUdf
}  // namespace NArchive
