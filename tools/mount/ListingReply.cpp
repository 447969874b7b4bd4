/*
 * Packs directory records back to back into the caller's buffer. Each add reserves room through
 * Record, fills in the attributes, then calls Name, which writes the directory part and moves the
 * used count on. A record that does not fit therefore leaves buffer and count as they were, and
 * the caller can send what is there.
 */
#include "ListingReply.h"

#include <linux/fuse.h>  // fuse_direntplus: the kernel's listing records

#include <cstring>

char *ListingReply::Record(size_t length) {
  // Records are padded to 8 bytes: with the name at offset 152, a 5-byte name needs 157 and takes
  // 160.
  const size_t padded = FUSE_DIRENT_ALIGN(FUSE_NAME_OFFSET_DIRENTPLUS + length);
  // The kernel fails a reply larger than the listing it asked for.
  if (padded > size_ - used_)
    return nullptr;
  char *record = buffer_ + used_;
  // The buffer may hold an earlier reply's bytes, and fields the callers leave unset must read as
  // zero.
  std::memset(record, 0, FUSE_NAME_OFFSET_DIRENTPLUS);
  last_ = padded;
  return record;
}

void ListingReply::Name(char *record, const char *name, size_t length, uint64_t ino, mode_t kind, uint64_t next) {
  auto *plus = reinterpret_cast<struct fuse_direntplus *>(record);
  plus->dirent.ino = ino;
  plus->dirent.off = next;
  plus->dirent.namelen = static_cast<uint32_t>(length);
  // The file type bits shifted down are the DT_ values: S_IFDIR, 0040000, gives 4, DT_DIR.
  plus->dirent.type = (kind & S_IFMT) >> 12;
  char *at = record + FUSE_NAME_OFFSET_DIRENTPLUS;
  std::memcpy(at, name, length);
  // Clears the padding after the name, 3 bytes for a 5-byte name, so no stale bytes reach the
  // kernel.
  std::memset(at + length, 0, last_ - FUSE_NAME_OFFSET_DIRENTPLUS - length);
  used_ += last_;
}

bool ListingReply::AddBare(const char *name, size_t length, uint64_t ino, mode_t kind, uint64_t next) {
  char *record = Record(length);
  if (!record)
    return false;
  auto *plus = reinterpret_cast<struct fuse_direntplus *>(record);
  // nodeid stays zero from Record, which tells the kernel to take the name without linking an
  // inode.
  plus->entry_out.attr.ino = ino;
  plus->entry_out.attr.mode = kind & S_IFMT;
  Name(record, name, length, ino, kind, next);
  return true;
}

bool ListingReply::AddEntry(const char *name, size_t length, const struct stat &attr, uint64_t seconds,
                            uint64_t next) {
  char *record = Record(length);
  if (!record)
    return false;
  struct fuse_entry_out &out = reinterpret_cast<struct fuse_direntplus *>(record)->entry_out;
  out.nodeid = attr.st_ino;
  // Whole seconds only; the nanosecond parts of both timeouts stay zero from Record.
  out.entry_valid = seconds;
  out.attr_valid = seconds;
  out.attr.ino = attr.st_ino;
  out.attr.size = static_cast<uint64_t>(attr.st_size);
  out.attr.blocks = static_cast<uint64_t>(attr.st_blocks);
  out.attr.atime = static_cast<uint64_t>(attr.st_atim.tv_sec);
  out.attr.mtime = static_cast<uint64_t>(attr.st_mtim.tv_sec);
  out.attr.ctime = static_cast<uint64_t>(attr.st_ctim.tv_sec);
  out.attr.atimensec = static_cast<uint32_t>(attr.st_atim.tv_nsec);
  out.attr.mtimensec = static_cast<uint32_t>(attr.st_mtim.tv_nsec);
  out.attr.ctimensec = static_cast<uint32_t>(attr.st_ctim.tv_nsec);
  out.attr.mode = attr.st_mode;
  out.attr.nlink = static_cast<uint32_t>(attr.st_nlink);
  out.attr.uid = attr.st_uid;
  out.attr.gid = attr.st_gid;
  out.attr.rdev = static_cast<uint32_t>(attr.st_rdev);
  out.attr.blksize = static_cast<uint32_t>(attr.st_blksize);
  Name(record, name, length, attr.st_ino, attr.st_mode, next);
  return true;
}
