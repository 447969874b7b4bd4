#include "UdfDString.h"

#include "UdfRecords.h"

namespace NArchive {
namespace NUdf {

using namespace NLayout;

UString DecodeDString(const Byte *p, int length) {
  UString s;
  if (length <= 0)
    return s;
  if (p[0] == kCompression8) {
    for (int i = 1; i < length && p[i] != 0; i++)
      s += (char16_t)p[i];
  } else if (p[0] == kCompression16) {
    for (int i = 1; i + 2 <= length; i += 2) {
      const char16_t c = (char16_t)(p[i] << 8 | p[i + 1]);
      if (c == 0)
        break;
      s += c;
    }
  } else {
    s = u"[unknow]";
  }
  return s;
}

UString LogVolName(const Byte identifier[128]) {
  const int count = identifier[kLvdIdentifierSize - 1];
  return DecodeDString(identifier, count < 127 ? count : 127);
}

UString FileName(const CByteBuffer &identifier) {
  return DecodeDString(identifier.Data(), (int)identifier.Size());
}

}  // namespace NUdf
}  // namespace NArchive
