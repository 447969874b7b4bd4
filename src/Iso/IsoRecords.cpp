#include "IsoRecords.h"

#include <cstring>

#include "../platform/Platform.h"
#include "../support/TextConvert.h"

namespace NArchive {
namespace NIso {

namespace {

size_t RawNameLength(const CFileId &id) {
  // An empty identifier skips the search, so memchr is not handed its pointer.
  const void *zero = id.Size() ? std::memchr(id, 0, id.Size()) : nullptr;
  return zero ? (size_t)(static_cast<const Byte *>(zero) - id) : id.Size();
}

}  // namespace

AString CDirRecord::GetRawName() const {
  return AString(reinterpret_cast<const char *>((const Byte *)FileId), RawNameLength(FileId));
}

size_t CDirRecord::GetRawName(char *out) const {
  size_t length = RawNameLength(FileId);
  if (length > kMaxFileIdSize)
    length = kMaxFileIdSize;
  if (length)
    std::memcpy(out, FileId, length);
  return length;
}

AString CDirRecord::GetJolietName() const {
  char name[kNameBufferSize];
  return AString(name, GetJolietName(name));
}

size_t CDirRecord::GetJolietName(char *out) const {
  // One conversion straight into out: listings make it for every entry.
  // A zero unit becomes the only zero byte in every ANSI code page, so the
  // name's end is found in the converted bytes.
  char16_t units[(kMaxFileIdSize + 1) / 2];
  const size_t n = FileId.Size() < kMaxFileIdSize ? FileId.Size() : kMaxFileIdSize;
  if (n == 0)
    return 0;
  SwapUcs2(FileId, n, units);
  const int length = NPlatform::WideCharToMultiByte(NPlatform::kCpAcp, 0, units, (int)((n + 1) / 2), out,
                                                    (int)kNameBufferSize, nullptr, nullptr);
  if (length <= 0)
    return 0;
  const void *zero = std::memchr(out, 0, (size_t)length);
  return zero ? (size_t)(static_cast<const char *>(zero) - out) : (size_t)length;
}

// Halves [low, high) while Parts[low].Start <= offset and high lies past the answer. With starts
// 0, 100 and 250, offset 100 moves low to 1, then high to 2, and gives 1. A file in one extent
// gives 0 without touching the empty Parts.
unsigned CDir::FindExtent(UInt64 offset) const {
  unsigned low = 0, high = NumExtents();
  while (high - low > 1) {
    const unsigned mid = low + (high - low) / 2;
    if (Parts[mid].Start <= offset)
      low = mid;
    else
      high = mid;
  }
  return low;
}

bool IsJolietDescriptor(Byte volumeFlags, const Byte *esc) {
  if (volumeFlags & NLayout::kVolumeFlagNotJoliet)
    return false;
  if (esc[0] != NLayout::kJolietEscapePrefix[0] || esc[1] != NLayout::kJolietEscapePrefix[1])
    return false;
  return esc[2] != 0 && std::strchr(NLayout::kJolietEscapeLevels, esc[2]) != nullptr;
}

bool CVolumeDescriptor::IsJoliet() const { return IsJolietDescriptor(VolumeFlags, EscapeSequences); }

}  // namespace NIso
}  // namespace NArchive
