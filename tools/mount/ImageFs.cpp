#include "ImageFs.h"

#include <sys/statvfs.h>

#include <cerrno>
#include <cstring>
#include <memory>
#include <vector>

namespace {

// The image never changes under the mount: the kernel may keep names and
// attributes as long as it likes.
constexpr double kForever = 365.0 * 24 * 3600;

const ImageFs &Fs(fuse_req_t req) { return *static_cast<const ImageFs *>(fuse_req_userdata(req)); }

disc::Time VolumeTime(const disc::Disc &disc, disc::TreeKind kind) {
  for (const disc::TreeInfo &info : disc.Trees())
    if (info.kind == kind)
      return info.modified.valid ? info.modified : info.created;
  return {};
}

void FillEntryParam(const ImageFs &fs, const disc::Entry &entry, struct fuse_entry_param *out) {
  std::memset(out, 0, sizeof *out);
  fs.inodes.Fill(entry, &out->attr);
  out->ino = out->attr.st_ino;
  out->attr_timeout = kForever;
  out->entry_timeout = kForever;
}

const disc::Entry *Directory(const ImageFs &fs, fuse_ino_t ino, int *error) {
  const disc::Entry *dir = fs.inodes.EntryOf(ino);
  *error = !dir ? ENOENT : dir->kind != disc::EntryKind::Directory ? ENOTDIR : 0;
  return *error ? nullptr : dir;
}

void Init(void *, struct fuse_conn_info *conn) {
  // Every listing carries the attributes, so that a walk that stats each
  // name costs one request per directory chunk and no lookups.
  if (conn->capable & FUSE_CAP_READDIRPLUS) {
    conn->want |= FUSE_CAP_READDIRPLUS;
    conn->want &= ~FUSE_CAP_READDIRPLUS_AUTO;
  }
  if (conn->capable & FUSE_CAP_CACHE_SYMLINKS)
    conn->want |= FUSE_CAP_CACHE_SYMLINKS;
  if (conn->capable & FUSE_CAP_PARALLEL_DIROPS)
    conn->want |= FUSE_CAP_PARALLEL_DIROPS;
  conn->want &= ~FUSE_CAP_AUTO_INVAL_DATA;
  conn->max_read = kMaxRead;
  // libfuse sizes the kernel's request pages by max_write, reads included.
  conn->max_write = kMaxRead;
  conn->max_readahead = kMaxRead;
  conn->time_gran = 1;
}

void Lookup(fuse_req_t req, fuse_ino_t parent, const char *name) {
  const ImageFs &fs = Fs(req);
  int error = 0;
  const disc::Entry *dir = Directory(fs, parent, &error);
  if (!dir) {
    fuse_reply_err(req, error);
    return;
  }
  const disc::Entry *child = nullptr;
  if (std::strcmp(name, ".") == 0)
    child = dir;
  else if (std::strcmp(name, "..") == 0)
    child = dir->parent == disc::kNoEntry ? dir : fs.inodes.Tree().Get(dir->parent);
  else
    child = fs.inodes.Tree().Child(*dir, name);
  if (!child) {
    // A negative entry may be cached as long as the positive ones.
    struct fuse_entry_param none {};
    none.entry_timeout = kForever;
    fuse_reply_entry(req, &none);
    return;
  }
  struct fuse_entry_param param;
  FillEntryParam(fs, *child, &param);
  fuse_reply_entry(req, &param);
}

void GetAttr(fuse_req_t req, fuse_ino_t ino, struct fuse_file_info *) {
  const ImageFs &fs = Fs(req);
  const disc::Entry *entry = fs.inodes.EntryOf(ino);
  if (!entry) {
    fuse_reply_err(req, ENOENT);
    return;
  }
  struct stat attr;
  fs.inodes.Fill(*entry, &attr);
  fuse_reply_attr(req, &attr, kForever);
}

void ReadLink(fuse_req_t req, fuse_ino_t ino) {
  const disc::Entry *entry = Fs(req).inodes.EntryOf(ino);
  if (!entry || entry->kind != disc::EntryKind::Symlink)
    fuse_reply_err(req, entry ? EINVAL : ENOENT);
  else
    fuse_reply_readlink(req, entry->linkTarget.c_str());
}

void Open(fuse_req_t req, fuse_ino_t ino, struct fuse_file_info *fi) {
  const disc::Entry *entry = Fs(req).inodes.EntryOf(ino);
  if (!entry) {
    fuse_reply_err(req, ENOENT);
    return;
  }
  if (entry->kind == disc::EntryKind::Directory) {
    fuse_reply_err(req, EISDIR);
    return;
  }
  if ((fi->flags & O_ACCMODE) != O_RDONLY) {
    fuse_reply_err(req, EROFS);
    return;
  }
  fi->keep_cache = 1;
  fuse_reply_open(req, fi);
}

// Up to one request's bytes, reused by each worker thread.
char *ReadBuffer(size_t size) {
  thread_local std::unique_ptr<char[]> buffer;
  thread_local size_t capacity = 0;
  if (size > capacity) {
    buffer.reset(new (std::nothrow) char[size]);
    capacity = buffer ? size : 0;
  }
  return buffer.get();
}

void Read(fuse_req_t req, fuse_ino_t ino, size_t size, off_t off, struct fuse_file_info *) {
  const ImageFs &fs = Fs(req);
  const disc::Entry *entry = fs.inodes.EntryOf(ino);
  if (!entry) {
    fuse_reply_err(req, ENOENT);
    return;
  }
  if (off < 0 || static_cast<uint64_t>(off) >= entry->size || size == 0) {
    fuse_reply_buf(req, nullptr, 0);
    return;
  }
  char *buffer = ReadBuffer(size);
  if (!buffer) {
    fuse_reply_err(req, ENOMEM);
    return;
  }
  const int64_t got = fs.inodes.Tree().Read(*entry, static_cast<uint64_t>(off), buffer, size);
  if (got < 0)
    fuse_reply_err(req, EIO);
  else
    fuse_reply_buf(req, buffer, static_cast<size_t>(got));
}

// A directory's children, taken once at opendir for all its readdir calls.
struct Listing {
  const disc::Entry *self;
  const disc::Entry *parent;
  std::vector<const disc::Entry *> children;
};

void OpenDir(fuse_req_t req, fuse_ino_t ino, struct fuse_file_info *fi) {
  const ImageFs &fs = Fs(req);
  int error = 0;
  const disc::Entry *dir = Directory(fs, ino, &error);
  if (!dir) {
    fuse_reply_err(req, error);
    return;
  }
  std::unique_ptr<Listing> listing(new (std::nothrow) Listing);
  if (!listing) {
    fuse_reply_err(req, ENOMEM);
    return;
  }
  listing->self = dir;
  listing->parent = dir->parent == disc::kNoEntry ? dir : fs.inodes.Tree().Get(dir->parent);
  if (!listing->parent)
    listing->parent = dir;
  listing->children = fs.inodes.Tree().Children(*dir);
  fi->fh = reinterpret_cast<uintptr_t>(listing.release());
  fi->keep_cache = 1;
  fi->cache_readdir = 1;
  if (fuse_reply_open(req, fi) != 0)
    delete reinterpret_cast<Listing *>(fi->fh);
}

void ReleaseDir(fuse_req_t req, fuse_ino_t, struct fuse_file_info *fi) {
  delete reinterpret_cast<Listing *>(fi->fh);
  fuse_reply_err(req, 0);
}

// Offsets: 0 ".", 1 "..", then child i at i + 2; each entry carries the
// offset of the one after it.
void List(fuse_req_t req, size_t size, off_t off, struct fuse_file_info *fi, bool plus) {
  const ImageFs &fs = Fs(req);
  const Listing &listing = *reinterpret_cast<const Listing *>(fi->fh);
  std::unique_ptr<char[]> buffer(new (std::nothrow) char[size]);
  if (!buffer) {
    fuse_reply_err(req, ENOMEM);
    return;
  }
  size_t used = 0;
  const size_t total = listing.children.size() + 2;
  for (size_t index = off < 0 ? 0 : static_cast<size_t>(off); index < total; ++index) {
    const disc::Entry &entry = index == 0 ? *listing.self : index == 1 ? *listing.parent : *listing.children[index - 2];
    const char *name = index == 0 ? "." : index == 1 ? ".." : entry.name.c_str();
    struct fuse_entry_param param;
    FillEntryParam(fs, entry, &param);
    const size_t room = size - used;
    const size_t need =
        plus ? fuse_add_direntry_plus(req, buffer.get() + used, room, name, &param, static_cast<off_t>(index + 1))
             : fuse_add_direntry(req, buffer.get() + used, room, name, &param.attr, static_cast<off_t>(index + 1));
    if (need > room)
      break;
    used += need;
  }
  fuse_reply_buf(req, buffer.get(), used);
}

void ReadDir(fuse_req_t req, fuse_ino_t, size_t size, off_t off, struct fuse_file_info *fi) {
  List(req, size, off, fi, false);
}

void ReadDirPlus(fuse_req_t req, fuse_ino_t, size_t size, off_t off, struct fuse_file_info *fi) {
  List(req, size, off, fi, true);
}

void StatFs(fuse_req_t req, fuse_ino_t) {
  const ImageFs &fs = Fs(req);
  struct statvfs out {};
  out.f_bsize = 2048;
  out.f_frsize = 2048;
  out.f_blocks = static_cast<fsblkcnt_t>((fs.disc.ImageSize() + 2047) / 2048);
  out.f_files = static_cast<fsfilcnt_t>(fs.inodes.Count());
  out.f_namemax = 255;
  out.f_flag = ST_RDONLY;
  fuse_reply_statfs(req, &out);
}

}  // namespace

ImageFs::ImageFs(const disc::Disc &disc_, const disc::Tree &tree, InodeTable::Owner owner)
    : disc(disc_), inodes(tree, owner, VolumeTime(disc_, tree.Kind())) {}

const struct fuse_lowlevel_ops &ImageFsOperations() {
  static const struct fuse_lowlevel_ops ops = [] {
    struct fuse_lowlevel_ops o {};
    o.init = Init;
    o.lookup = Lookup;
    o.getattr = GetAttr;
    o.readlink = ReadLink;
    o.open = Open;
    o.read = Read;
    o.opendir = OpenDir;
    o.readdir = ReadDir;
    o.readdirplus = ReadDirPlus;
    o.releasedir = ReleaseDir;
    o.statfs = StatFs;
    return o;
  }();
  return ops;
}
