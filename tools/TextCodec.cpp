/*
 * Converts names between UTF-8 and the system's ANSI code page, with one implementation for
 * Windows and one for other systems. On Windows both directions pass through UTF-16, using ToWide
 * and FromWide with the code page as argument. Elsewhere Utf8ToAnsi returns its input, and
 * AnsiToUtf8 copies valid UTF-8 and re-encodes the other bytes one at a time.
 */
#include "TextCodec.h"

#ifdef _WIN32
#include <windows.h>

namespace {

std::wstring ToWide(unsigned codePage, const std::string &text) {
  if (text.empty())
    return std::wstring();
  // Called without a buffer, this only gives the length needed. A failure ends in an empty string,
  // the same as empty input.
  const int n = MultiByteToWideChar(codePage, 0, text.data(), (int)text.size(), nullptr, 0);
  if (n <= 0)
    return std::wstring();
  std::wstring out(n, L'\0');
  MultiByteToWideChar(codePage, 0, text.data(), (int)text.size(), &out[0], n);
  return out;
}

std::string FromWide(unsigned codePage, const std::wstring &text) {
  if (text.empty())
    return std::string();
  const int n = WideCharToMultiByte(codePage, 0, text.data(), (int)text.size(), nullptr, 0, nullptr, nullptr);
  if (n <= 0)
    return std::string();
  std::string out(n, '\0');
  WideCharToMultiByte(codePage, 0, text.data(), (int)text.size(), &out[0], n, nullptr, nullptr);
  return out;
}

}  // namespace

std::wstring Utf8ToWide(const std::string &utf8) { return ToWide(CP_UTF8, utf8); }
std::string WideToUtf8(const std::wstring &wide) { return FromWide(CP_UTF8, wide); }
std::wstring AnsiToWide(const std::string &ansi) { return ToWide(CP_ACP, ansi); }
std::string WideToAnsi(const std::wstring &wide) { return FromWide(CP_ACP, wide); }

std::string AnsiToUtf8(const std::string &ansi) { return WideToUtf8(AnsiToWide(ansi)); }
std::string Utf8ToAnsi(const std::string &utf8) { return WideToAnsi(Utf8ToWide(utf8)); }

#else

namespace {

// Length of the well-formed UTF-8 sequence at text[i], or 0.
size_t Utf8SequenceAt(const std::string &text, size_t i) {
  const unsigned char c = (unsigned char)text[i];
  size_t n;
  unsigned min;
  if (c < 0x80)
    return 1;
  if (c >= 0xC2 && c <= 0xDF) {
    n = 2;
    min = 0x80;
  } else if (c >= 0xE0 && c <= 0xEF) {
    n = 3;
    min = 0x800;
  } else if (c >= 0xF0 && c <= 0xF4) {
    n = 4;
    min = 0x10000;
  } else {
    return 0;
  }
  if (i + n > text.size())
    return 0;
  // The mask depends on the length. For E2 82 AC it is 0F: 2, then 82, then 20AC.
  unsigned code = c & (0x7F >> n);
  for (size_t k = 1; k < n; k++) {
    const unsigned char t = (unsigned char)text[i + k];
    if ((t & 0xC0) != 0x80)
      return 0;
    code = (code << 6) | (t & 0x3F);
  }
  // The right number of bytes is not enough: a code that fits a shorter form or is a surrogate is
  // refused too.
  if (code < min || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))
    return 0;
  return n;
}

}  // namespace

std::string AnsiToUtf8(const std::string &ansi) {
  std::string out;
  out.reserve(ansi.size());
  for (size_t i = 0; i < ansi.size();) {
    const size_t n = Utf8SequenceAt(ansi, i);
    if (n) {
      out.append(ansi, i, n);
      i += n;
    } else {
      // A Latin-1 byte needs two bytes in UTF-8: FC becomes C3 BC.
      const unsigned char c = (unsigned char)ansi[i++];
      out += (char)(0xC0 | (c >> 6));
      out += (char)(0x80 | (c & 0x3F));
    }
  }
  return out;
}

std::string Utf8ToAnsi(const std::string &utf8) { return utf8; }

#endif
