#include "UdfPrimitives.h"

#include <cstring>

namespace NArchive {
namespace NUdf {

using namespace NLayout;

void CExtentAd::Parse(const Byte *p) {
  Length = GetUi32(p + kExtentAdLength);
  Location = GetUi32(p + kExtentAdLocation);
}

void CShortAd::Parse(const Byte *p) {
  LengthAndType = GetUi32(p + kShortAdLength);
  BlockPos = GetUi32(p + kShortAdPos);
}

void CLongAd::Parse(const Byte *p) {
  LengthAndType = GetUi32(p + kLongAdLength);
  BlockPos = GetUi32(p + kLongAdPos);
  PartitionRef = GetUi16(p + kLongAdPartitionRef);
}

void CIcbTag::Parse(const Byte *p) {
  FileType = p[kIcbTagFileType];
  Flags = GetUi16(p + kIcbTagFlags);
}

void CTimestamp::Parse(const Byte *p) { std::memcpy(Data, p, sizeof Data); }

}  // namespace NUdf
}  // namespace NArchive
