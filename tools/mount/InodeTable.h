// Inode numbers and stat records for the entries of one tree. An inode is
// the entry's id + 1, so the root is FUSE's root inode; entries that are
// hard links of one file (same data, same attributes) all answer with the
// inode of the first of them.
#pragma once

#include <sys/stat.h>
#include <sys/types.h>

#include <cstdint>
#include <vector>

#include "disc/DiscView.h"

class InodeTable {
 public:
  struct Owner {
    uid_t uid;
    gid_t gid;
  };
  // fallback owns entries without a recorded owner; fallbackTime (the
  // root's date) dates entries the disc leaves undated.
  InodeTable(const disc::Tree &tree, Owner fallback, disc::Time fallbackTime);

  const disc::Tree &Tree() const { return tree_; }
  uint64_t Count() const { return canonical_.size(); }

  // The entry an inode stands for, or null for a number outside the tree.
  const disc::Entry *EntryOf(uint64_t inode) const;
  uint64_t InodeOf(const disc::Entry &entry) const;
  void Fill(const disc::Entry &entry, struct stat *out) const;
  // Only st_ino and the kind bits of st_mode, all a bare listing carries.
  void FillKind(const disc::Entry &entry, struct stat *out) const;
  mode_t KindOf(const disc::Entry &entry) const;

 private:
  void Number();

  const disc::Tree &tree_;
  Owner fallback_;
  disc::Time fallbackTime_;
  std::vector<disc::EntryId> canonical_;  // by entry id: the entry whose inode it shares
  std::vector<uint32_t> links_;           // by canonical id: names, or 2 + subdirectories
};
