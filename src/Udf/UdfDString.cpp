#include "UdfDString.h"

#include "UdfLayout.h"

namespace NArchive {
namespace NUdf {

using namespace NLayout;

namespace {

const char16_t kUnknownId[] = u"[unknow]";

}  // namespace

size_t DecodeDStringTo(const Byte *p, int length, char16_t *dest) {
  if (length <= 0)
    return 0;
  size_t n = 0;
  if (p[0] == kCompression8) {
    for (int i = 1; i < length && p[i] != 0; i++)
      dest[n++] = (char16_t)p[i];
  } else if (p[0] == kCompression16) {
    for (int i = 1; i + 2 <= length; i += 2) {
      const char16_t c = (char16_t)(p[i] << 8 | p[i + 1]);
      if (c == 0)
        break;
      dest[n++] = c;
    }
  } else {
    for (; kUnknownId[n] != 0; n++)
      dest[n] = kUnknownId[n];
  }
  return n;
}

UString DecodeDString(const Byte *p, int length) {
  UString s;
  if (length <= 0)
    return s;
  s.resize(DStringUnitsMax(length));
  s.resize(DecodeDStringTo(p, length, &s[0]));
  return s;
}

UString LogVolName(const Byte identifier[128]) {
  const int count = identifier[kLvdIdentifierSize - 1];
  return DecodeDString(identifier, count < 127 ? count : 127);
}

UString FileName(const CByteBuffer &identifier) { return FileName(identifier.Data(), identifier.Size()); }

UString FileName(const Byte *identifier, size_t size) { return DecodeDString(identifier, (int)size); }

size_t FileNameTo(const Byte *identifier, size_t size, char16_t (&dest)[kMaxFileNameUnits]) {
  return DecodeDStringTo(identifier, (int)(size < kMaxIdentifierBytes ? size : kMaxIdentifierBytes), dest);
}

}  // namespace NUdf
}  // namespace NArchive
