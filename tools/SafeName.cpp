/*
 * Turns a name into one that can stand as a single directory entry. MakeSafeName skips names that
 * cannot be repaired and passes the rest to the Sanitize of the platform, which replaces
 * characters and records the first reason found. An empty reason means the name is kept.
 */
#include "SafeName.h"

#ifdef _WIN32
#include <cwctype>

#include "TextCodec.h"
#endif

namespace {

SafeName Skipped(const char *why) {
  SafeName s;
  s.action = SafeName::Skip;
  s.why = why;
  return s;
}

template <typename Char>
bool IsDrivePrefix(const std::basic_string<Char> &name) {
  return name.size() >= 2 && name[1] == ':' &&
         ((name[0] >= 'A' && name[0] <= 'Z') || (name[0] >= 'a' && name[0] <= 'z'));
}

template <typename Char>
bool IsSeparator(Char c) {
  return c == '/' || c == '\\';
}

#ifdef _WIN32

// Extensions do not help: "nul.txt" has the stem "NUL" and is reserved, while "COM10" is not,
// having five characters.
bool IsReservedDevice(const std::wstring &name) {
  // The part before the first dot, trailing spaces aside, decides.
  std::wstring stem = name.substr(0, name.find(L'.'));
  while (!stem.empty() && stem.back() == L' ')
    stem.pop_back();
  for (wchar_t &c : stem)
    c = (wchar_t)std::towupper(c);
  static const wchar_t *const kDevices[] = {L"CON", L"PRN", L"AUX", L"NUL", L"CONIN$", L"CONOUT$"};
  for (const wchar_t *device : kDevices)
    if (stem == device)
      return true;
  return stem.size() == 4 && (stem.compare(0, 3, L"COM") == 0 || stem.compare(0, 3, L"LPT") == 0) &&
         stem[3] >= L'1' && stem[3] <= L'9';
}

bool IsForbidden(wchar_t c) {
  return c < 0x20 || c == L'<' || c == L'>' || c == L':' || c == L'"' || c == L'|' || c == L'?' || c == L'*' ||
         IsSeparator(c);
}

// Works on UTF-16, so that the trail bytes of a double-byte code page are
// never taken for separators.
SafeName Sanitize(const std::string &name) {
  SafeName s;
  std::wstring wide = AnsiToWide(name);
  // Only records the reason, ahead of the more general ones; the loop below replaces the colon, so
  // "C:x" becomes "C_x".
  if (IsDrivePrefix(wide))
    s.why = "has a drive prefix";
  for (wchar_t &c : wide) {
    if (IsForbidden(c)) {
      if (s.why.empty())
        s.why = IsSeparator(c) ? "holds a path separator" : "holds a character Windows does not allow in names";
      c = L'_';
    }
  }
  // Walks back from the end until another character stands there, so "a. ." becomes "a___".
  for (size_t i = wide.size(); i > 0 && (wide[i - 1] == L'.' || wide[i - 1] == L' '); i--) {
    wide[i - 1] = L'_';
    if (s.why.empty())
      s.why = "ends in a dot or a space";
  }
  // Checked last, on the name as changed so far: "CON " is already "CON_" and passes, while
  // "con.txt" becomes "_con.txt".
  if (IsReservedDevice(wide)) {
    wide.insert(0, 1, L'_');
    if (s.why.empty())
      s.why = "is a Windows device name";
  }
  s.name = WideToAnsi(wide);
  s.action = s.why.empty() ? SafeName::Keep : SafeName::Rename;
  // A kept name returns its original bytes, so the trip through UTF-16 cannot alter it.
  if (s.action == SafeName::Keep)
    s.name = name;
  return s;
}

#else

SafeName Sanitize(const std::string &name) {
  SafeName s;
  s.name = name;
  if (IsDrivePrefix(name)) {
    s.why = "has a drive prefix";
    // Here a colon is replaced only as part of a drive prefix; elsewhere in the name it stays.
    s.name[1] = '_';
  }
  for (char &c : s.name) {
    if (IsSeparator(c)) {
      if (s.why.empty())
        s.why = "holds a path separator";
      c = '_';
    }
  }
  s.action = s.why.empty() ? SafeName::Keep : SafeName::Rename;
  return s;
}

#endif

}  // namespace

SafeName MakeSafeName(const std::string &name) {
  if (name.empty())
    return Skipped("has an empty name");
  // Only these exact names are skipped; "..." goes on to Sanitize.
  if (name == "." || name == "..")
    return Skipped("is named like a directory's link to itself or its parent");
  return Sanitize(name);
}
