// The permission bits of an entry as the tool shows it (ls -l), the mount
// serves it and extract writes it. Trees that record none (plain ISO 9660,
// Joliet) give read to everyone, and search to directories; extract then
// lets the umask take its bits, and keeps directories writable by their
// owner.
#pragma once

#include <cstdint>

#include "disc/DiscView.h"

inline uint32_t PermissionsOf(const disc::Entry &entry) {
  if (entry.hasMode)
    return entry.mode & 07777;
  switch (entry.kind) {
    case disc::EntryKind::Directory: return 0555;
    case disc::EntryKind::Symlink: return 0777;
    default: return 0444;
  }
}
