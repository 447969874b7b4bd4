#include "Text.h"

#include <cctype>

namespace {

// Bytes of a character the terminal would act on rather than show: C0 and
// C1 controls, DEL, and bytes that are not UTF-8 at all.
size_t UnprintableAt(std::string_view text, size_t i) {
  const unsigned char c = (unsigned char)text[i];
  if (c < 0x20 || c == 0x7F)
    return 1;
  const size_t n = Utf8SequenceAt(text, i);
  if (n == 0)
    return 1;
  // U+0080 to U+009F are C2 80 to C2 9F: valid UTF-8, but controls.
  if (n == 2 && c == 0xC2 && (unsigned char)text[i + 1] < 0xA0)
    return 2;
  return 0;
}

}  // namespace

bool NeedsTerminalQuoting(std::string_view text) {
  // Most names are printable ASCII throughout: one cheap pass says so.
  size_t i = 0;
  // One comparison covers 20 to 7E: 1F wraps round to FF, and 7F gives 5F, so both stop the loop.
  while (i < text.size() && (unsigned char)(text[i] - 0x20) < 0x5F)
    i++;
  // The step is never 0, as a byte that starts no valid sequence has already returned true.
  for (; i < text.size(); i += Utf8SequenceAt(text, i)) {
    if (UnprintableAt(text, i))
      return true;
  }
  return false;
}

// Printable runs and escapes alternate, each in its own quotes: a, ESC, b becomes 'a'$'\033''b'.
std::string TerminalQuoted(std::string_view text) {
  if (!NeedsTerminalQuoting(text))
    return std::string(text);
  std::string out;
  bool inQuotes = false;
  for (size_t i = 0; i < text.size();) {
    const size_t bad = UnprintableAt(text, i);
    if (bad) {
      if (inQuotes)
        out += '\'';
      inQuotes = false;
      out += "$'";
      for (size_t k = 0; k < bad; k++) {
        static const char kDigits[] = "01234567";
        const unsigned char c = (unsigned char)text[i + k];
        out += '\\';
        out += kDigits[c >> 6];
        out += kDigits[(c >> 3) & 7];
        out += kDigits[c & 7];
      }
      out += '\'';
      i += bad;
      continue;
    }
    if (!inQuotes)
      out += '\'';
    inQuotes = true;
    const size_t n = Utf8SequenceAt(text, i);
    // A quote cannot stand inside single quotes, so they are closed, an escaped one is added, and
    // they are opened again.
    if (text[i] == '\'')
      out += "'\\''";
    else
      out.append(text, i, n);
    i += n;
  }
  if (inQuotes)
    out += '\'';
  return out;
}

namespace {

SafeName Skipped(const char *why) {
  SafeName s;
  s.action = SafeName::Skip;
  s.why = why;
  return s;
}

bool IsDrivePrefix(const std::string &name) {
  return name.size() >= 2 && name[1] == ':' && std::isalpha((unsigned char)name[0]);
}

// The extension does not matter: "nul.txt" and "con .log" are both reserved, "com0" and "console"
// are not.
bool IsReservedDevice(const std::string &name) {
  // The part before the first dot, trailing spaces aside, decides.
  std::string stem = name.substr(0, name.find('.'));
  while (!stem.empty() && stem.back() == ' ')
    stem.pop_back();
  for (char &c : stem)
    c = (char)std::toupper((unsigned char)c);
  static const char *const kDevices[] = {"CON", "PRN", "AUX", "NUL", "CONIN$", "CONOUT$"};
  for (const char *device : kDevices)
    if (stem == device)
      return true;
  return stem.size() == 4 && (stem.compare(0, 3, "COM") == 0 || stem.compare(0, 3, "LPT") == 0) && stem[3] >= '1' &&
         stem[3] <= '9';
}

bool ForbiddenOnWindows(unsigned char c) {
  return c < 0x20 || c == '<' || c == '>' || c == ':' || c == '"' || c == '|' || c == '?' || c == '*' || c == '\\';
}

// Keeps the first reason when several rules change one name.
void Replace(SafeName &s, char &c, const char *why) {
  if (s.why.empty())
    s.why = why;
  c = '_';
}

}  // namespace

SafeName MakeSafeName(std::string_view name, bool windowsRules) {
  if (name.empty())
    return Skipped("has an empty name");
  if (name == "." || name == "..")
    return Skipped("is named like a directory's link to itself or its parent");
  SafeName s;
  s.name = std::string(name);
  for (size_t at = s.name.find('\0'); at != std::string::npos; at = s.name.find('\0', at + 1))
    Replace(s, s.name[at], "holds a NUL character");
  if (!windowsRules) {
    // "/" alone is replaced here: looked for where it stands, not at
    // every byte, as every name of a tree comes through.
    for (size_t at = s.name.find('/'); at != std::string::npos; at = s.name.find('/', at + 1))
      Replace(s, s.name[at], "holds a path separator");
    s.action = s.why.empty() ? SafeName::Keep : SafeName::Rename;
    return s;
  }
  // Names there are UTF-16: bytes that are not UTF-8 are taken as Latin-1,
  // as listings show them, rather than lost.
  const std::string repaired = RepairUtf8(s.name);
  if (repaired != s.name) {
    s.name = repaired;
    s.why = "is not UTF-8";
  }
  if (IsDrivePrefix(s.name))
    Replace(s, s.name[1], "has a drive prefix");
  // UTF-8 continuation bytes are never ASCII, so bytewise checks are safe.
  for (char &c : s.name) {
    if (c == '/' || c == '\\')
      Replace(s, c, "holds a path separator");
    else if (ForbiddenOnWindows((unsigned char)c))
      Replace(s, c, "holds a character Windows does not allow in names");
  }
  for (size_t i = s.name.size(); i > 0 && (s.name[i - 1] == '.' || s.name[i - 1] == ' '); i--)
    Replace(s, s.name[i - 1], "ends in a dot or a space");
  if (IsReservedDevice(s.name)) {
    s.name.insert(0, 1, '_');
    if (s.why.empty())
      s.why = "is a Windows device name";
  }
  s.action = s.why.empty() ? SafeName::Keep : SafeName::Rename;
  return s;
}

std::string NumberedName(const std::string &name, unsigned n) {
  const size_t dot = name.rfind('.');
  const std::string suffix = "~" + std::to_string(n);
  // A leading dot starts no extension: ".profile" becomes ".profile~2", while "a.tar.gz" becomes
  // "a.tar~2.gz".
  if (dot == std::string::npos || dot == 0)
    return name + suffix;
  return name.substr(0, dot) + suffix + name.substr(dot);
}

bool EqualIgnoringAsciiCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size())
    return false;
  for (size_t i = 0; i < a.size(); i++)
    if (std::tolower((unsigned char)a[i]) != std::tolower((unsigned char)b[i]))
      return false;
  return true;
}
