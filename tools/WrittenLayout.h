// Where the selected entries land in a target directory, as extract writes
// them and sum names them: each path operand under its own written name in
// the target; with patterns, each match under its path from the root, the
// directories on the way made too.
#pragma once

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "Selection.h"
#include "WrittenNames.h"

class WrittenLayout {
 public:
  // said: called once for each name that is not kept as it is (renamed or
  // skipped), with the entry's path in the image.
  using Said = std::function<void(const disc::Entry &, const std::string &shown, const WrittenName &)>;
  WrittenLayout(const disc::Tree &tree, bool patterned, Said said)
      : tree_(tree), patterned_(patterned), said_(std::move(said)) {}

  struct Step {
    const disc::Entry *entry;
    std::string name;  // written
  };
  // The directories to make on the way to top, from the target down, and
  // then top itself; false where a name on the way is skipped. The root
  // as top lands in the target itself: no steps.
  bool Place(const Selected &top, std::vector<Step> &steps);

 private:
  // The written name of an entry in the directory that holds it; empty
  // when skipped. Each is decided once.
  const std::string &NameOf(const disc::Entry &entry, const std::string &shown);

  const disc::Tree &tree_;
  const bool patterned_;
  Said said_;
  std::map<disc::EntryId, NameClaims> claims_;  // by the image directory whose output they are
  std::map<disc::EntryId, std::string> names_;
};

// Depth first below dir in recorded order, each entry with the path it is
// written under (below dir's own, "/"-joined) and its path in the image
// from the root; what extract skips (said) and what the selection
// excludes is left out with everything below it.
void WalkWritten(
    const disc::Tree &tree, const disc::Entry &dir, const Selection &selection, const WrittenLayout::Said &said,
    const std::function<void(const disc::Entry &, const std::string &written, const std::string &path)> &visit);
