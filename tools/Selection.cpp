#include "Selection.h"

#include <algorithm>
#include <set>

#include "Commands.h"
#include "Text.h"

bool HasWildcard(std::string_view operand) { return operand.find_first_of("*?[") != std::string_view::npos; }

namespace {

char Fold(char c, bool ignoreCase) { return ignoreCase && c >= 'A' && c <= 'Z' ? (char)(c - 'A' + 'a') : c; }

// One character of a name at name[i]: a whole UTF-8 sequence, or one byte.
size_t CharAt(std::string_view name, size_t i) {
  const size_t n = Utf8SequenceAt(name, i);
  return n ? n : 1;
}

// "[...]" at pattern[p] against the byte c; false with end unset where the
// set is not closed, and "[" then stands for itself.
bool InSet(std::string_view pattern, size_t p, char c, bool ignoreCase, bool &matched, size_t &end) {
  size_t i = p + 1;
  const bool negate = i < pattern.size() && (pattern[i] == '!' || pattern[i] == '^');
  if (negate)
    i++;
  bool hit = false;
  for (bool first = true; i < pattern.size() && (first || pattern[i] != ']'); first = false) {
    char low = pattern[i];
    if (low == '\\' && i + 1 < pattern.size())
      low = pattern[++i];
    char high = low;
    if (i + 2 < pattern.size() && pattern[i + 1] == '-' && pattern[i + 2] != ']') {
      high = pattern[i + 2];
      i += 2;
    }
    i++;
    const unsigned char f = (unsigned char)Fold(c, ignoreCase);
    hit = hit || (f >= (unsigned char)Fold(low, ignoreCase) && f <= (unsigned char)Fold(high, ignoreCase));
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
      size_t end = 0;
      if (c == '[' && InSet(pattern, p, name[n], ignoreCase, matched, end)) {
        if (matched) {
          p = end;
          n++;
          continue;
        }
      } else {
        const char literal = c == '\\' && p + 1 < pattern.size() ? pattern[p + 1] : c;
        if (Fold(literal, ignoreCase) == Fold(name[n], ignoreCase)) {
          p += c == '\\' && p + 1 < pattern.size() ? 2 : 1;
          n++;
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

}  // namespace

bool MatchesPattern(std::string_view pattern, std::string_view path, bool ignoreCase) {
  return MatchNames(PathNames(Trimmed(pattern)), 0, PathNames(path), 0, ignoreCase);
}

bool Selection::Excluded(const disc::Entry &entry, std::string_view pathFromRoot) const {
  for (const std::string &pattern : excludes_) {
    const bool whole = pattern.find('/') != std::string::npos;
    if (whole ? MatchesPattern(pattern, pathFromRoot, ignoreCase_) : MatchName(pattern, entry.name, ignoreCase_))
      return true;
  }
  return false;
}

int Selection::Select(const disc::Tree &tree, const std::vector<std::string> &operands,
                      const std::vector<std::string> &excludes) {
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
    const int resolved = ResolveForCommand(tree, operand, r);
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
