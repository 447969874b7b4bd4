/*
 * Groups files that share a dataKey, so that one member of each group carries the data and the
 * others become links to it. Group must finish before RoleOf is asked, because groups_ is read
 * without the lock. Placed may run on several threads, while Make reads placed_ unlocked and so
 * belongs after the last Placed.
 */
#include "HardLinks.h"

#include <algorithm>

void HardLinks::Group(std::vector<const disc::Entry *> &candidates) {
  // Stable, so that members with equal keys stay in walk order and front() is the one RoleOf calls
  // First.
  std::stable_sort(candidates.begin(), candidates.end(),
                   [](const disc::Entry *a, const disc::Entry *b) { return a->dataKey < b->dataKey; });
  for (size_t i = 0, j; i < candidates.size(); i = j) {
    for (j = i + 1; j < candidates.size() && candidates[j]->dataKey == candidates[i]->dataKey; j++) {
    }
    if (j - i > 1)
      groups_[candidates[i]->dataKey].assign(candidates.begin() + (ptrdiff_t)i, candidates.begin() + (ptrdiff_t)j);
  }
}

HardLinks::Role HardLinks::RoleOf(const disc::Entry &e) const {
  if (groups_.empty() || !Candidate(e))
    return Role::Alone;
  auto group = groups_.find(e.dataKey);
  if (group == groups_.end())
    return Role::Alone;
  return group->second.front() == &e ? Role::First : Role::Later;
}

void HardLinks::Placed(const disc::Entry &e, const std::shared_ptr<OutDir> &dir, const std::string &name,
                       std::string shown) {
  std::lock_guard<std::mutex> hold(lock_);
  placed_[&e] = Place{dir, name, std::move(shown)};
}

void HardLinks::Make(const Write &write, const Link &link) {
  for (auto &group : groups_) {
    const Place *first = nullptr;
    for (const disc::Entry *member : group.second) {
      auto at = placed_.find(member);
      if (at == placed_.end())
        continue;
      const Place &place = at->second;
      if (!first) {
        if (member != group.second.front() && !write(*member, *place.dir, place.name, place.shown))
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
