// The hard links of an extraction: which files share their data, found
// before anything is written, so that the first of each group in walk order
// holds the data and every other one becomes a link to it, made once every
// file is in place.
#pragma once

#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

#include "Output.h"

class HardLinks {
 public:
  // Whether a file's dataKey says anything: a recorded link count of 1 says
  // the shared data is no hard link, and empty files may share a location
  // without being one.
  static bool Candidate(const disc::Entry &e) {
    return e.kind == disc::EntryKind::File && e.dataKey && e.size > 0 && e.links != 1;
  }

  // Candidates in walk order; groups of one are dropped. Files that share
  // a dataKey but not their data (tree.SameData) are written on their own,
  // each said to note.
  void Group(const disc::Tree &tree, std::vector<const disc::Entry *> &candidates,
             const std::function<void(const std::string &)> &note);

  enum class Role { Alone, First, Later };
  Role RoleOf(const disc::Entry &e) const;

  // Where the writers put a group's members; thread-safe. shown is the
  // entry's path in the image, for messages.
  void Placed(const disc::Entry &e, const std::shared_ptr<OutDir> &dir, const std::string &name, std::string shown);

  // Links every later member to the first one placed; a first member that
  // was never placed leaves its place to the next one, which write writes.
  // Either returns false to give up: write on this member, link on all.
  using Write = std::function<bool(const disc::Entry &, OutDir &, const std::string &name, const std::string &shown)>;
  using Link = std::function<bool(OutDir &from, const std::string &fromName, OutDir &to, const std::string &name,
                                  const std::string &shown)>;
  void Make(const Write &write, const Link &link);

 private:
  struct Place {
    std::shared_ptr<OutDir> dir;
    std::string name, shown;
  };
  std::vector<std::vector<const disc::Entry *>> groups_;  // each in walk order
  std::unordered_map<const disc::Entry *, size_t> groupOf_;
  std::mutex lock_;
  std::unordered_map<const disc::Entry *, Place> placed_;
};
