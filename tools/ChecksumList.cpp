/*
 * Turns the text of a checksum list into entries of digest kind, lower-case hex and path from the
 * root. ParseChecksumList takes the text line by line, tries the BSD form first and then the GNU
 * form, and lets the number of hex digits decide the kind. A line that fits neither form, or whose
 * digest has another length, goes to passedOver with its line number, and parsing goes on with the
 * next one. No file is opened and no digest computed here.
 */
#include "ChecksumList.h"

#include <cctype>

#include "Text.h"

namespace {

bool IsHex(std::string_view s) {
  // Without this the loop would accept empty text, and a BSD line with nothing after ") = " would
  // pass as one with a digest.
  if (s.empty())
    return false;
  for (char c : s)
    if (!std::isxdigit((unsigned char)c))
      return false;
  return true;
}

// sha256sum -c's escapes, on a line that starts with a backslash.
std::string Unescape(std::string_view s) {
  std::string out;
  for (size_t i = 0; i < s.size(); i++) {
    // A backslash that ends the text escapes nothing and is kept. Before a character other than n
    // or r only the backslash is dropped, so two of them give one.
    if (s[i] == '\\' && i + 1 < s.size()) {
      const char next = s[++i];
      out += next == 'n' ? '\n' : next == 'r' ? '\r' : next;
    } else {
      out += s[i];
    }
  }
  return out;
}

// "./a/../b" from dir "x" to "x/b": the tree's own Find would take ".." as
// well, but the path is also what a report shows.
std::string JoinPath(const std::string &dir, std::string_view name) {
  // Both pushes work on the same parts, so a ".." in name can climb out of dir: "../b" from "x"
  // gives "b". At the root ".." removes nothing.
  std::vector<std::string> parts;
  auto push = [&parts](std::string_view path) {
    size_t at = 0;
    while (at <= path.size()) {
      size_t slash = path.find('/', at);
      if (slash == std::string_view::npos)
        slash = path.size();
      const std::string_view part = path.substr(at, slash - at);
      if (part == "..") {
        if (!parts.empty())
          parts.pop_back();
      } else if (!part.empty() && part != ".") {
        parts.emplace_back(part);
      }
      at = slash + 1;
    }
  };
  // A name that starts at "/" is from the root, as on the disc it lists.
  if (name.empty() || name[0] != '/')
    push(dir);
  push(name);
  std::string out;
  for (const std::string &part : parts)
    out += (out.empty() ? "" : "/") + part;
  return out;
}

// On false kind is left as it was, and the callers declare it without a value, so it may be read
// only after true.
bool KindOfLength(size_t hexDigits, DigestKind &kind) {
  if (hexDigits == 32)
    kind = DigestKind::Md5;
  else if (hexDigits == 64)
    kind = DigestKind::Sha256;
  else
    return false;
  return true;
}

}  // namespace

std::string LowerHex(std::string_view hex) {
  std::string out(hex);
  for (char &c : out)
    c = (char)std::tolower((unsigned char)c);
  return out;
}

const char *DigestName(DigestKind kind) { return kind == DigestKind::Md5 ? "MD5" : "SHA-256"; }

bool IsChecksumListName(std::string_view name) {
  for (const char *known : {"md5sum.txt", "md5sums", "md5sums.txt", "sha256sums", "sha256sum.txt", "sha256sums.txt"})
    if (EqualIgnoringAsciiCase(name, known))
      return true;
  // The length test keeps the subtraction from wrapping on short names, and leaves out a file
  // called just ".md5".
  return name.size() > 4 && EqualIgnoringAsciiCase(name.substr(name.size() - 4), ".md5");
}

ChecksumList ParseChecksumList(std::string_view text, const std::string &dir) {
  ChecksumList list;
  unsigned number = 0;
  size_t at = 0;
  while (at < text.size()) {
    size_t end = text.find('\n', at);
    if (end == std::string_view::npos)
      end = text.size();
    std::string_view line = text.substr(at, end - at);
    at = end + 1;
    // Counted before blank lines and comments are dropped, so that the number is the line's place
    // in the list as it stands.
    number++;
    if (!line.empty() && line.back() == '\r')
      line.remove_suffix(1);
    while (!line.empty() && (line.front() == ' ' || line.front() == '\t'))
      line.remove_prefix(1);
    if (line.empty() || line.front() == '#')
      continue;
    const std::string where = "line " + std::to_string(number) + ": ";
    std::string hex, name;
    // The first " (" and the last ") = ", so that a name may hold parentheses itself: in "MD5 (a
    // (1).txt) = ..." open is 3 and close is 14, and the 9 characters from 5 on are "a (1).txt".
    const size_t open = line.find(" (");
    const size_t close = line.rfind(") = ");
    if (open != std::string_view::npos && close != std::string_view::npos && close > open &&
        IsHex(line.substr(close + 4))) {
      // BSD form: the tag names the digest, the length must agree with it.
      const std::string tag = LowerHex(line.substr(0, open));
      hex = LowerHex(line.substr(close + 4));
      name = std::string(line.substr(open + 2, close - open - 2));
      DigestKind kind;
      if (!KindOfLength(hex.size(), kind) || (tag != "md5" && tag != "sha256")) {
        list.passedOver.push_back(where + "a " + std::string(line.substr(0, open)) + " digest, not checked");
        continue;
      }
      if ((tag == "md5") != (kind == DigestKind::Md5)) {
        list.passedOver.push_back(where + "the digest's length does not fit its name");
        continue;
      }
      list.entries.push_back({kind, hex, JoinPath(dir, name), number});
      continue;
    }
    const bool escaped = line.front() == '\\';
    if (escaped)
      line.remove_prefix(1);
    const size_t space = line.find(' ');
    // GNU form: the digest, a space, then a space (text) or '*' (binary).
    if (space == std::string_view::npos || space + 2 > line.size() || !IsHex(line.substr(0, space)) ||
        (line[space + 1] != ' ' && line[space + 1] != '*')) {
      list.passedOver.push_back(where + "not a checksum line");
      continue;
    }
    hex = LowerHex(line.substr(0, space));
    name = escaped ? Unescape(line.substr(space + 2)) : std::string(line.substr(space + 2));
    DigestKind kind;
    if (!KindOfLength(hex.size(), kind)) {
      // A hex digit is 4 bits, so 40 digits are reported as 160 bits.
      list.passedOver.push_back(where + "a digest of " + std::to_string(hex.size() * 4) + " bits, not checked");
      continue;
    }
    list.entries.push_back({kind, hex, JoinPath(dir, name), number});
  }
  return list;
}
