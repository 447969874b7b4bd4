#include "InodeTable.h"

#include <sys/sysmacros.h>

#include <algorithm>
#include <cstring>
#include <utility>

#include "Permissions.h"

namespace {

struct timespec ToTimespec(const disc::Time &time) {
  struct timespec out {};
  out.tv_sec = static_cast<time_t>(time.seconds);
  out.tv_nsec = static_cast<long>(time.nanoseconds % 1000000000u);
  return out;
}

mode_t KindBits(disc::EntryKind kind) {
  switch (kind) {
    case disc::EntryKind::Directory: return S_IFDIR;
    case disc::EntryKind::File: return S_IFREG;
    case disc::EntryKind::Symlink: return S_IFLNK;
    case disc::EntryKind::BlockDevice: return S_IFBLK;
    case disc::EntryKind::CharDevice: return S_IFCHR;
    case disc::EntryKind::Fifo: return S_IFIFO;
    case disc::EntryKind::Socket: return S_IFSOCK;
  }
  return S_IFREG;
}

bool SameTime(const disc::Time &a, const disc::Time &b) {
  return a.valid == b.valid && a.seconds == b.seconds && a.nanoseconds == b.nanoseconds;
}

// True when two entries with one dataKey may be shown as one file: a stat
// of either must not tell them apart. Empty files often share one recorded
// extent without being links.
bool SameFile(const disc::Entry &a, const disc::Entry &b) {
  return a.kind == disc::EntryKind::File && b.kind == disc::EntryKind::File && a.size == b.size && a.size != 0 &&
         a.hasMode == b.hasMode && a.mode == b.mode && a.hasOwner == b.hasOwner && a.uid == b.uid &&
         a.gid == b.gid && SameTime(a.modified, b.modified);
}

}  // namespace

InodeTable::InodeTable(const disc::Tree &tree, Owner fallback, disc::Time fallbackTime)
    : tree_(tree), fallback_(fallback), fallbackTime_(fallbackTime) {
  Number();
}

void InodeTable::Number() {
  // One walk over the entries: with a hundred thousand of them it is the
  // table's whole cost, and the mount's first reply waits for it.
  std::vector<std::pair<uint64_t, disc::EntryId>> byKey;
  std::vector<disc::EntryId> laterParents;  // none from the trees built here
  bool keysInOrder = true;
  for (disc::EntryId id = 0; id != disc::kNoEntry; ++id) {
    const disc::Entry *entry = tree_.Get(id);
    if (!entry)
      break;
    canonical_.push_back(id);
    links_.push_back(1);
    if (entry->kind == disc::EntryKind::Directory) {
      links_[id] += 1;  // its own "."
      // Its ".." in the parent. The root's parent is none, and its ".." is
      // its own.
      if (entry->parent < id)
        links_[entry->parent] += 1;
      else if (entry->parent != disc::kNoEntry)
        laterParents.push_back(entry->parent);
    } else if (entry->dataKey != 0) {
      keysInOrder = keysInOrder && (byKey.empty() || byKey.back().first <= entry->dataKey);
      byKey.emplace_back(entry->dataKey, id);
    }
  }
  for (disc::EntryId parent : laterParents)
    if (parent < links_.size())
      links_[parent] += 1;
  // Files by data key, each key's entries in id order: the first of them
  // is the one the others may share an inode with. Readers that number
  // their file records as they meet them give the keys in order already.
  if (!keysInOrder)
    std::sort(byKey.begin(), byKey.end());
  for (size_t first = 0, next; first < byKey.size(); first = next) {
    const disc::EntryId head = byKey[first].second;
    for (next = first + 1; next < byKey.size() && byKey[next].first == byKey[first].first; ++next)
      if (SameFile(*tree_.Get(head), *tree_.Get(byKey[next].second)) &&
          tree_.SameData(*tree_.Get(head), *tree_.Get(byKey[next].second))) {
        canonical_[byKey[next].second] = head;
        links_[head] += 1;
      }
  }
}

const disc::Entry *InodeTable::EntryOf(uint64_t inode) const {
  if (inode == 0 || inode > canonical_.size())
    return nullptr;
  return tree_.Get(canonical_[inode - 1]);
}

uint64_t InodeTable::InodeOf(const disc::Entry &entry) const {
  return entry.id < canonical_.size() ? uint64_t(canonical_[entry.id]) + 1 : uint64_t(entry.id) + 1;
}

mode_t InodeTable::KindOf(const disc::Entry &entry) const { return KindBits(entry.kind); }

void InodeTable::FillKind(const disc::Entry &entry, struct stat *out) const {
  std::memset(out, 0, sizeof *out);
  out->st_ino = InodeOf(entry);
  out->st_mode = KindBits(entry.kind);
}

void InodeTable::Fill(const disc::Entry &entry, struct stat *out) const {
  std::memset(out, 0, sizeof *out);
  out->st_ino = InodeOf(entry);
  out->st_mode = KindBits(entry.kind) | (mode_t)PermissionsOf(entry);
  const bool linked = entry.id < links_.size() && links_[canonical_[entry.id]] > 1;
  if (entry.kind == disc::EntryKind::Directory || linked)
    out->st_nlink = links_[canonical_[entry.id]];
  else
    out->st_nlink = entry.links ? entry.links : 1;
  out->st_uid = entry.hasOwner ? entry.uid : fallback_.uid;
  out->st_gid = entry.hasOwner ? entry.gid : fallback_.gid;
  if (entry.kind == disc::EntryKind::BlockDevice || entry.kind == disc::EntryKind::CharDevice)
    out->st_rdev = makedev(static_cast<unsigned>(entry.device >> 32), static_cast<unsigned>(entry.device));
  if (entry.kind == disc::EntryKind::Symlink)
    out->st_size = static_cast<off_t>(entry.linkTarget.size());
  else if (entry.kind == disc::EntryKind::File || entry.kind == disc::EntryKind::Directory)
    out->st_size = static_cast<off_t>(entry.size);
  out->st_blksize = 2048;
  out->st_blocks = static_cast<blkcnt_t>((static_cast<uint64_t>(out->st_size) + 511) / 512);
  const disc::Time &modified = entry.modified.valid ? entry.modified : fallbackTime_;
  out->st_mtim = ToTimespec(modified);
  out->st_atim = ToTimespec(entry.accessed.valid ? entry.accessed : modified);
  out->st_ctim = ToTimespec(entry.changed.valid ? entry.changed : modified);
}
