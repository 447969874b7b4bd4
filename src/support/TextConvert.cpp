#include "TextConvert.h"

#include "../common/ByteOrder.h"
#include "../platform/Platform.h"

using namespace NPlatform;

bool ImagePathToWide(const char *utf8Path, char16_t (&out)[kImagePathUnits]) {
  return MultiByteToWideChar(kCpUtf8, 0, utf8Path, -1, out, kImagePathUnits) > 0;
}

bool AnsiToWide(const AString &s, UString &out) {
  out.clear();
  if (s.empty())
    return true;
  if (s.size() > 0x7FFFFFFE)
    return false;
  // One byte never yields more than one unit.
  out.resize(s.size() + 1);
  const int n = MultiByteToWideChar(kCpAcp, 0, s.data(), (int)s.size(), &out[0], (int)s.size() + 1);
  if (n <= 0) {
    out.clear();
    return false;
  }
  out.resize((size_t)n);
  return true;
}

bool WideToAnsi(const UString &s, AString &out, bool *usedDefault) {
  out.clear();
  if (usedDefault)
    *usedDefault = false;
  if (s.empty())
    return true;
  if (s.size() > 0x3FFFFFFF)
    return false;
  // Ask for the size first: a UTF-8 code page needs up to three bytes a unit.
  int usedDef = 0;
  const int needed = WideCharToMultiByte(kCpAcp, 0, s.data(), (int)s.size(), nullptr, 0, "_", &usedDef);
  if (needed <= 0)
    return false;
  out.resize((size_t)needed);
  const int n = WideCharToMultiByte(kCpAcp, 0, s.data(), (int)s.size(), &out[0], needed, "_", &usedDef);
  if (n <= 0) {
    out.clear();
    return false;
  }
  out.resize((size_t)n);
  if (usedDefault)
    *usedDefault = usedDef != 0;
  return true;
}

char *WideToAnsiZ(const char16_t *text) {
  if (!text)
    return nullptr;
  const int needed = WideCharToMultiByte(kCpAcp, 0, text, -1, nullptr, 0, nullptr, nullptr);
  if (needed < 1)
    return nullptr;
  char *result = new char[(size_t)needed];
  if (WideCharToMultiByte(kCpAcp, 0, text, -1, result, needed, nullptr, nullptr) <= 0) {
    delete[] result;
    return nullptr;
  }
  return result;
}

void SwapUcs2(const Byte *src, size_t n, char16_t *dest) {
  // Whole units first, in a loop the compiler can widen; then an odd byte.
  const size_t units = n / 2;
  for (size_t k = 0; k < units; k++)
    dest[k] = (char16_t)GetBe16(src + 2 * k);
  if (n & 1)
    dest[units] = (char16_t)((unsigned)src[n - 1] << 8);
}
