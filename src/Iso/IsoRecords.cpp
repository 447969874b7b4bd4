#include "IsoRecords.h"

#include <cstring>

#include "../support/TextConvert.h"

namespace NArchive {
namespace NIso {

AString CDirRecord::GetRawName() const {
  const Byte *id = FileId;
  const size_t n = FileId.Size();
  const void *zero = n ? std::memchr(id, 0, n) : nullptr;
  const size_t len = zero ? (size_t)(static_cast<const Byte *>(zero) - id) : n;
  return AString(reinterpret_cast<const char *>(id), len);
}

AString CDirRecord::GetJolietName() const {
  // Room for far more than the 255 bytes a record can carry, and a zero unit.
  char16_t units[512] = {};
  SwapUcs2(FileId, FileId.Size(), units);
  char *converted = WideToAnsiZ(units);
  if (!converted)
    return AString();
  AString name(converted);
  delete[] converted;
  return name;
}

bool CVolumeDescriptor::IsJoliet() const {
  if (VolumeFlags & NLayout::kVolumeFlagNotJoliet)
    return false;
  if (EscapeSequences[0] != NLayout::kJolietEscapePrefix[0] || EscapeSequences[1] != NLayout::kJolietEscapePrefix[1])
    return false;
  return EscapeSequences[2] != 0 && std::strchr(NLayout::kJolietEscapeLevels, EscapeSequences[2]) != nullptr;
}

}  // namespace NIso
}  // namespace NArchive
