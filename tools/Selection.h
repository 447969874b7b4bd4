// What the operands after IMAGE select in a tree: paths, or shell-style
// patterns ("*.txt", "docs/**"), less what --exclude patterns name.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "ImageAccess.h"

// Whether an operand may be a pattern: it holds "*", "?" or "[". One that
// names an entry as it is stays a path.
bool HasWildcard(std::string_view operand);

// Whether a path (names joined by "/", no leading "/") matches a pattern:
// "*" any run of characters and "?" one character, within a name; "[abc]",
// "[a-z]" and "[!abc]" one of a set; "**" as a whole name any number of
// names, none included; "\" takes the next character as it is. ignoreCase
// folds ASCII letters. A path that is not UTF-8 also matches as listings
// show it.
bool MatchesPattern(std::string_view pattern, std::string_view path, bool ignoreCase = false);

struct Selected {
  const disc::Entry *entry;
  std::string shown;  // "/docs/a.txt"
};

class Selection {
 public:
  // operands: those after IMAGE (none: the root); excludes: the --exclude
  // patterns. A path that names nothing, or a pattern that matches
  // nothing, is said; the exit code of the worst is returned, and the
  // rest stay selected.
  // info: the tree's facts, so that a path it left out is said as such.
  int Select(const disc::Tree &tree, const std::vector<std::string> &operands,
             const std::vector<std::string> &excludes, const disc::TreeInfo *info = nullptr);

  // Each operand's entry in the order given; with patterns, every topmost
  // entry they match in tree order (nothing twice, nothing inside another).
  const std::vector<Selected> &Tops() const { return tops_; }
  // An operand was a pattern: what it matches keeps its path from the root.
  bool Patterned() const { return patterned_; }

  bool HasExcludes() const { return !excludes_.empty(); }
  // Whether --exclude leaves the entry out, with all below it: a pattern
  // without "/" matches any one name, one with "/" the path from the root.
  bool Excluded(const disc::Entry &entry, std::string_view pathFromRoot) const;

 private:
  std::vector<Selected> tops_;
  std::vector<std::string> excludes_;
  bool patterned_ = false;
  bool ignoreCase_ = false;
};
