/*
 * Turns a bounded text control file into strings and numbers for a parser. A caller loads the file
 * with ReadControlText, cuts it with SplitLines, cuts each line with SplitWords, and hands single
 * words to ParseInteger or ParseMsfText. No state is kept between calls.
 */
#include "ContainerText.h"

#include <cstring>

#include "CdAddress.h"

namespace source {

bool ReadControlText(const ImageSource &file, std::string *text, std::string *reason) {
  const uint64_t size = file.Size();
  // Checked before the buffer is sized, so a huge file costs no memory. An empty file passes and
  // gives empty text.
  if (size > kMaxControlText) {
    *reason = std::to_string(size) + " bytes, more than any control file holds";
    return false;
  }
  text->assign((size_t)size, '\0');
  if (size && !file.ReadExactAt(0, &(*text)[0], (size_t)size)) {
    *reason = "cannot be read";
    return false;
  }
  if (text->find('\0') != std::string::npos) {
    *reason = "not text (holds NUL bytes)";
    return false;
  }
  return true;
}

// CR LF, a lone CR and a lone LF each end one line. Blank lines stay as empty strings, so callers
// can count line numbers: "a\r\n\r\nb" gives "a", "", "b".
std::vector<std::string> SplitLines(const std::string &text) {
  std::vector<std::string> lines;
  size_t at = text.compare(0, 3, "\xEF\xBB\xBF") == 0 ? 3 : 0;
  while (at < text.size()) {
    size_t end = text.find_first_of("\r\n", at);
    if (end == std::string::npos)
      end = text.size();
    lines.push_back(text.substr(at, end - at));
    at = end;
    if (at < text.size() && text[at] == '\r')
      at++;
    if (at < text.size() && text[at] == '\n')
      at++;
  }
  return lines;
}

// A quote opens a quoted word only at the start of a word: ab"c stays one word with its quote in
// it. An empty pair of quotes gives an empty word.
std::vector<std::string> SplitWords(const std::string &line) {
  std::vector<std::string> words;
  size_t i = 0;
  while (i < line.size()) {
    if (line[i] == ' ' || line[i] == '\t') {
      i++;
      continue;
    }
    if (line[i] == '"') {
      const size_t close = line.find('"', i + 1);
      const size_t end = close == std::string::npos ? line.size() : close;
      words.push_back(line.substr(i + 1, end - i - 1));
      i = close == std::string::npos ? line.size() : close + 1;
      continue;
    }
    const size_t end = line.find_first_of(" \t", i);
    words.push_back(line.substr(i, end == std::string::npos ? std::string::npos : end - i));
    i = end == std::string::npos ? line.size() : end;
  }
  return words;
}

std::string AsciiUpper(std::string s) {
  for (char &c : s)
    if (c >= 'a' && c <= 'z')
      c = (char)(c - 'a' + 'A');
  return s;
}

// *value is written only on success. A bare "0x" stays decimal and fails at the x.
bool ParseInteger(const std::string &text, int64_t *value) {
  size_t i = 0;
  bool negative = false;
  if (i < text.size() && (text[i] == '-' || text[i] == '+'))
    negative = text[i++] == '-';
  unsigned base = 10;
  if (text.size() > i + 2 && text[i] == '0' && (text[i + 1] == 'x' || text[i + 1] == 'X')) {
    base = 16;
    i += 2;
  }
  if (i >= text.size())
    return false;
  uint64_t v = 0;
  for (; i < text.size(); i++) {
    const char c = text[i];
    unsigned d;
    if (c >= '0' && c <= '9')
      d = (unsigned)(c - '0');
    else if (base == 16 && c >= 'a' && c <= 'f')
      d = (unsigned)(c - 'a' + 10);
    else if (base == 16 && c >= 'A' && c <= 'F')
      d = (unsigned)(c - 'A' + 10);
    else
      return false;
    // Past 2^62 no control file means it: refused before it can overflow.
    if (v > ((uint64_t)1 << 62) / base)
      return false;
    v = v * base + d;
  }
  *value = negative ? -(int64_t)v : (int64_t)v;
  return true;
}

// Needs three parts of one to three digits each. The count in p is checked before it indexes part,
// and MsfFrames has the last word on the values.
bool ParseMsfText(const std::string &text, uint32_t *frames) {
  unsigned part[3] = {0, 0, 0};
  size_t p = 0, digits = 0;
  for (char c : text) {
    if (c == ':') {
      if (digits == 0 || ++p > 2)
        return false;
      digits = 0;
    } else if (c >= '0' && c <= '9' && digits < 3) {
      part[p] = part[p] * 10 + (unsigned)(c - '0');
      digits++;
    } else {
      return false;
    }
  }
  return p == 2 && digits > 0 && MsfFrames(part[0], part[1], part[2], frames);
}

}  // namespace source
