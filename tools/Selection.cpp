#include "Selection.h"

#include <algorithm>
#include <cstdint>
#include <set>

#include "Commands.h"
#include "Text.h"

bool HasWildcard(std::string_view operand) { return operand.find_first_of("*?[") != std::string_view::npos; }

namespace {

// One character of text at text[i]: a whole UTF-8 sequence, or one byte.
size_t CharAt(std::string_view text, size_t i) {
  const size_t n = Utf8SequenceAt(text, i);
  return n ? n : 1;
}

// The character at text[i] as a number to compare (a code point, or the
// byte), ASCII letters folded where case is ignored; *size its bytes.
uint32_t CodeAt(std::string_view text, size_t i, bool ignoreCase, size_t *size) {
  *size = CharAt(text, i);
  uint32_t code = (unsigned char)text[i];
  if (*size > 1) {
    code &= 0x7Fu >> *size;
    for (size_t k = 1; k < *size; k++)
      code = (code << 6) | ((unsigned char)text[i + k] & 0x3F);
  }
  return ignoreCase && code >= 'A' && code <= 'Z' ? code - 'A' + 'a' : code;
}

// "[...]" at pattern[p] against the character c; false where the set is
// not closed, and "[" then stands for itself.
bool InSet(std::string_view pattern, size_t p, uint32_t c, bool ignoreCase, bool &matched, size_t &end) {
  size_t i = p + 1, n = 0;
  const bool negate = i < pattern.size() && (pattern[i] == '!' || pattern[i] == '^');
  if (negate)
    i++;
  bool hit = false;
  for (bool first = true; i < pattern.size() && (first || pattern[i] != ']'); first = false) {
    if (pattern[i] == '\\' && i + 1 < pattern.size())
      i++;
    const uint32_t low = CodeAt(pattern, i, ignoreCase, &n);
    i += n;
    uint32_t high = low;
    if (i + 1 < pattern.size() && pattern[i] == '-' && pattern[i + 1] != ']') {
      high = CodeAt(pattern, i + 1, ignoreCase, &n);
      i += 1 + n;
    }
    hit = hit || (c >= low && c <= high);
  }
  if (i >= pattern.size())
    return false;
  matched = hit != negate;
  end = i + 1;
  return true;
}

// One name against one name of the pattern. "*" goes back to the last
// star only, so that the work stays linear in the name per star.
bool MatchName(std::string_view pattern, std::string_view name, bool ignoreCase) {
  size_t p = 0, n = 0, starP = std::string_view::npos, starN = 0;
  while (n < name.size()) {
    if (p < pattern.size()) {
      const char c = pattern[p];
      if (c == '*') {
        starP = ++p;
        starN = n;
        continue;
      }
      if (c == '?') {
        p++;
        n += CharAt(name, n);
        continue;
      }
      bool matched = false;
      size_t end = 0, size = 0;
      const uint32_t here = CodeAt(name, n, ignoreCase, &size);
      if (c == '[' && InSet(pattern, p, here, ignoreCase, matched, end)) {
        if (matched) {
          p = end;
          n += size;
          continue;
        }
      } else {
        const size_t at = c == '\\' && p + 1 < pattern.size() ? p + 1 : p;
        size_t literal = 0;
        if (CodeAt(pattern, at, ignoreCase, &literal) == here) {
          p = at + literal;
          n += size;
          continue;
        }
      }
    }
    if (starP == std::string_view::npos)
      return false;
    p = starP;
    n = starN += CharAt(name, starN);
  }
  while (p < pattern.size() && pattern[p] == '*')
    p++;
  return p == pattern.size();
}

// The names of a pattern against those of a path; "**" tries each count of
// names it may take, from none. Patterns are short: the depth of this is
// their number of "**".
bool MatchNames(const std::vector<std::string_view> &pattern, size_t p, const std::vector<std::string_view> &path,
                size_t n, bool ignoreCase) {
  for (; p < pattern.size(); p++, n++) {
    if (pattern[p] == "**") {
      for (size_t skip = n; skip <= path.size(); skip++)
        if (MatchNames(pattern, p + 1, path, skip, ignoreCase))
          return true;
      return false;
    }
    if (n == path.size() || !MatchName(pattern[p], path[n], ignoreCase))
      return false;
  }
  return n == path.size();
}

std::string_view Trimmed(std::string_view pattern) {
  while (!pattern.empty() && pattern.front() == '/')
    pattern.remove_prefix(1);
  while (!pattern.empty() && pattern.back() == '/')
    pattern.remove_suffix(1);
  return pattern;
}

// Text that is not UTF-8 matches as listings show it too, its bytes taken
// as Latin-1.
template <typename Match>
bool AsShownToo(std::string_view text, const Match &match) {
  if (match(text))
    return true;
  bool ascii = true;
  for (char c : text)
    ascii = ascii && (unsigned char)c < 0x80;
  if (ascii)
    return false;
  const std::string shown = RepairUtf8(std::string(text));
  return shown != text && match(shown);
}

}  // namespace

bool MatchesPattern(std::string_view pattern, std::string_view path, bool ignoreCase) {
  const std::vector<std::string_view> names = PathNames(Trimmed(pattern));
  return AsShownToo(path, [&](std::string_view p) { return MatchNames(names, 0, PathNames(p), 0, ignoreCase); });
}

bool Selection::Excluded(const disc::Entry &entry, std::string_view pathFromRoot) const {
  for (const std::string &pattern : excludes_) {
    const bool whole = pattern.find('/') != std::string::npos;
    if (whole ? MatchesPattern(pattern, pathFromRoot, ignoreCase_)
              : AsShownToo(entry.name, [&](std::string_view n) { return MatchName(pattern, n, ignoreCase_); }))
      return true;
  }
  return false;
}

int Selection::Select(const disc::Tree &tree, const std::vector<std::string> &operands,
                      const std::vector<std::string> &excludes, const disc::TreeInfo *info) {
  for (const std::string &pattern : excludes)
    excludes_.push_back(std::string(Trimmed(pattern)));
  ignoreCase_ = tree.Kind() == disc::TreeKind::Iso9660;
  if (operands.empty()) {
    tops_.push_back(Selected{&tree.Root(), "/"});
    return kExitOk;
  }
  int status = kExitOk;
  std::vector<std::string> patterns;
  for (const std::string &operand : operands) {
    Resolved r;
    // A name that holds "[" or "*" is still found as it is.
    if (HasWildcard(operand) && ResolvePath(tree, operand, r) != Resolve::Ok) {
      patterns.push_back(std::string(Trimmed(operand)));
      continue;
    }
    const int resolved = ResolveForCommand(tree, operand, r, info);
    if (resolved != kExitOk)
      status = std::max(status, resolved);
    else
      tops_.push_back(Selected{r.entry, r.shown});
  }
  if (patterns.empty())
    return status;
  patterned_ = true;
  std::vector<bool> matched(patterns.size(), false);
  std::set<disc::EntryId> chosen;
  for (const Selected &s : tops_)
    chosen.insert(s.entry->id);
  WalkTree(tree, tree.Root(), [&](const WalkStep &step) {
    if (chosen.count(step.entry->id) || Excluded(*step.entry, step.path))
      return false;
    bool hit = false;
    for (size_t i = 0; i < patterns.size(); i++)
      if (MatchesPattern(patterns[i], step.path, ignoreCase_))
        hit = matched[i] = true;
    if (!hit)
      return true;
    chosen.insert(step.entry->id);
    tops_.push_back(Selected{step.entry, "/" + step.path});
    return false;
  });
  for (size_t i = 0; i < patterns.size(); i++)
    if (!matched[i]) {
      ReportError("nothing in the image matches " + Quoted("/" + patterns[i]));
      status = std::max(status, (int)kExitNoPath);
    }
  // A path given beside patterns may lie inside what they match.
  std::vector<Selected> kept;
  for (const Selected &s : tops_) {
    bool inside = false;
    for (const disc::Entry *up = tree.Get(s.entry->parent); up && !inside; up = tree.Get(up->parent))
      inside = chosen.count(up->id) != 0;
    if (!inside)
      kept.push_back(s);
  }
  tops_.swap(kept);
  return status;
}
