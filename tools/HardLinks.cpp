/*
 * Finds files that share data and later turns all but one of each group into links. Group must
 * finish before RoleOf is asked, since RoleOf reads the groups without a lock. Writers then record
 * destinations through Placed, and Make runs once they are all done, as it reads those records
 * unlocked. Entries are known by address, so the tree must outlive this object.
 */
#include "HardLinks.h"

#include <algorithm>

void HardLinks::Group(const disc::Tree &tree, std::vector<const disc::Entry *> &candidates,
                      const std::function<void(const std::string &)> &note) {
  // The stable sort brings equal keys together but keeps walk order among them, which makes the
  // front of each group its first file in the walk.
  std::stable_sort(candidates.begin(), candidates.end(),
                   [](const disc::Entry *a, const disc::Entry *b) { return a->dataKey < b->dataKey; });
  // A crafted image may give thousands of files one location: past a few
  // sets a file is compared no more and written on its own, and past a
  // few lines the rest are counted.
  const size_t kMostSets = 8, kMostNotes = 10;
  size_t disagreeing = 0;
  std::vector<std::vector<const disc::Entry *>> alike;
  for (size_t i = 0, j; i < candidates.size(); i = j) {
    for (j = i + 1; j < candidates.size() && candidates[j]->dataKey == candidates[i]->dataKey; j++) {
    }
    if (j - i < 2)
      continue;
    // Files of one key with the same data, each set led by the first met.
    alike.clear();
    for (size_t k = i; k < j; k++) {
      const disc::Entry *e = candidates[k];
      size_t g = 0;
      while (g < alike.size() && g < kMostSets && !tree.SameData(*alike[g].front(), *e))
        g++;
      // Either no set matched or eight leads were tried in vain; both start a new set, so a file
      // costs at most eight comparisons.
      if (g == alike.size() || g == kMostSets) {
        g = alike.size();
        alike.emplace_back();
      }
      alike[g].push_back(e);
    }
    for (size_t g = 1; g < alike.size(); g++) {
      // Counts over all keys, not for each one, so the limit holds for the whole call.
      if (++disagreeing > kMostNotes)
        continue;
      const disc::Entry &lead = *alike[0].front(), &other = *alike[g].front();
      note("/" + tree.PathOf(other) + " is recorded as a hard link of /" + tree.PathOf(lead) + " (link count " +
           std::to_string(other.links) + "), but their data differ (" + std::to_string(other.size) + " and " +
           std::to_string(lead.size) + " bytes); written as a file of its own");
    }
    // Runs after the notes, because moving a group out empties its set in alike. The index stored
    // for the members is the one the push_back then fills.
    for (std::vector<const disc::Entry *> &group : alike) {
      if (group.size() < 2)
        continue;
      for (const disc::Entry *e : group)
        groupOf_[e] = groups_.size();
      groups_.push_back(std::move(group));
    }
  }
  if (disagreeing > kMostNotes)
    note(std::to_string(disagreeing - kMostNotes) +
         " more files are recorded as hard links of files whose data differ; each written as a file of its own");
}

HardLinks::Role HardLinks::RoleOf(const disc::Entry &e) const {
  if (groups_.empty() || !Candidate(e))
    return Role::Alone;
  auto group = groupOf_.find(&e);
  if (group == groupOf_.end())
    return Role::Alone;
  return groups_[group->second].front() == &e ? Role::First : Role::Later;
}

// Sharing ownership of dir keeps the directory object alive until Make has used it.
void HardLinks::Placed(const disc::Entry &e, const std::shared_ptr<OutDir> &dir, const std::string &name,
                       std::string shown) {
  std::lock_guard<std::mutex> hold(lock_);
  placed_[&e] = Place{dir, name, std::move(shown)};
}

void HardLinks::Make(const Write &write, const Link &link) {
  for (auto &group : groups_) {
    const Place *first = nullptr;
    for (const disc::Entry *member : group) {
      auto at = placed_.find(member);
      if (at == placed_.end())
        continue;
      const Place &place = at->second;
      if (!first) {
        // The group's front was written with its data, so it needs no write. If it was never
        // placed in a group a, b, c, then b is written and c linked to b; if writing b fails, c is
        // tried.
        if (member != group.front() && !write(*member, *place.dir, place.name, place.shown))
          continue;
        first = &place;
        continue;
      }
      if (!link(*first->dir, first->name, *place.dir, place.name, place.shown))
        return;
    }
  }
  placed_.clear();
}
