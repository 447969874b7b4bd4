#include "ImageFs.h"

#include <sys/statvfs.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string_view>
#include <system_error>
#include <vector>

#include "ListingReply.h"

namespace {

// The image never changes under the mount: the kernel may keep names and
// attributes as long as it likes.
constexpr double kForever = 365.0 * 24 * 3600;
constexpr uint64_t kForeverSeconds = 365ull * 24 * 3600;

ImageFs &Fs(fuse_req_t req) { return *static_cast<ImageFs *>(fuse_req_userdata(req)); }

void FillEntryParam(const ImageFs &fs, const disc::Entry &entry, struct fuse_entry_param *out) {
  std::memset(out, 0, sizeof *out);
  fs.Inodes().Fill(entry, &out->attr);
  out->ino = out->attr.st_ino;
  out->attr_timeout = kForever;
  out->entry_timeout = kForever;
}

const disc::Entry *Directory(const ImageFs &fs, fuse_ino_t ino, int *error) {
  const disc::Entry *dir = fs.Inodes().EntryOf(ino);
  *error = !dir ? ENOENT : dir->kind != disc::EntryKind::Directory ? ENOTDIR : 0;
  return *error ? nullptr : dir;
}

const disc::Entry &ParentOf(const ImageFs &fs, const disc::Entry &dir) {
  const disc::Entry *parent = dir.parent == disc::kNoEntry ? nullptr : fs.Inodes().Tree().Get(dir.parent);
  return parent ? *parent : dir;
}

void Init(void *userdata, struct fuse_conn_info *conn) {
  ImageFs &fs = *static_cast<ImageFs *>(userdata);
  fs.Ready();
  if (conn->capable & FUSE_CAP_READDIRPLUS) {
    conn->want |= FUSE_CAP_READDIRPLUS;
    conn->want &= ~FUSE_CAP_READDIRPLUS_AUTO;
  }
  const unsigned wanted = FUSE_CAP_CACHE_SYMLINKS | FUSE_CAP_PARALLEL_DIROPS | FUSE_CAP_NO_OPENDIR_SUPPORT |
                          FUSE_CAP_NO_OPEN_SUPPORT;
  conn->want |= conn->capable & wanted;
  conn->want &= ~FUSE_CAP_AUTO_INVAL_DATA;
  // Without open and opendir requests the kernel keeps file data and
  // listings cached, which is what those replies would ask for.
  fs.noOpenDir = (conn->want & FUSE_CAP_NO_OPENDIR_SUPPORT) != 0;
  fs.noOpen = (conn->want & FUSE_CAP_NO_OPEN_SUPPORT) != 0;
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
  const disc::Entry *child = std::strcmp(name, ".") == 0    ? dir
                             : std::strcmp(name, "..") == 0 ? &ParentOf(fs, *dir)
                                                            : fs.Inodes().Tree().Child(*dir, name);
  if (!child) {
    // A negative entry may be cached as long as the positive ones.
    struct fuse_entry_param none {};
    none.entry_timeout = kForever;
    fuse_reply_entry(req, &none);
    return;
  }
  if (child->kind != disc::EntryKind::Directory)
    fs.FileLookedUp();
  struct fuse_entry_param param;
  FillEntryParam(fs, *child, &param);
  fuse_reply_entry(req, &param);
}

void GetAttr(fuse_req_t req, fuse_ino_t ino, struct fuse_file_info *) {
  const ImageFs &fs = Fs(req);
  const disc::Entry *entry = fs.Inodes().EntryOf(ino);
  if (!entry) {
    fuse_reply_err(req, ENOENT);
    return;
  }
  struct stat attr;
  fs.Inodes().Fill(*entry, &attr);
  fuse_reply_attr(req, &attr, kForever);
}

void ReadLink(fuse_req_t req, fuse_ino_t ino) {
  const disc::Entry *entry = Fs(req).Inodes().EntryOf(ino);
  if (!entry || entry->kind != disc::EntryKind::Symlink)
    fuse_reply_err(req, entry ? EINVAL : ENOENT);
  else
    fuse_reply_readlink(req, entry->linkTarget.c_str());
}

// Only where the kernel cannot do without: ENOSYS tells it to stop asking.
void OpenDir(fuse_req_t req, fuse_ino_t, struct fuse_file_info *fi) {
  if (Fs(req).noOpenDir) {
    fuse_reply_err(req, ENOSYS);
    return;
  }
  fi->keep_cache = 1;
  fi->cache_readdir = 1;
  fuse_reply_open(req, fi);
}

void Open(fuse_req_t req, fuse_ino_t ino, struct fuse_file_info *fi) {
  const ImageFs &fs = Fs(req);
  if (fs.noOpen) {
    fuse_reply_err(req, ENOSYS);
    return;
  }
  const disc::Entry *entry = fs.Inodes().EntryOf(ino);
  if (!entry) {
    fuse_reply_err(req, ENOENT);
    return;
  }
  if ((fi->flags & O_ACCMODE) != O_RDONLY) {
    fuse_reply_err(req, EROFS);
    return;
  }
  fi->keep_cache = 1;
  fuse_reply_open(req, fi);
}

// Up to one request's bytes, reused by each thread that serves requests.
char *ReplyBuffer(size_t size) {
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
  const disc::Entry *entry = fs.Inodes().EntryOf(ino);
  if (!entry) {
    fuse_reply_err(req, ENOENT);
    return;
  }
  if (entry->kind != disc::EntryKind::File) {
    fuse_reply_err(req, entry->kind == disc::EntryKind::Directory ? EISDIR : EINVAL);
    return;
  }
  if (off < 0 || static_cast<uint64_t>(off) >= entry->size || size == 0) {
    fuse_reply_buf(req, nullptr, 0);
    return;
  }
  char *buffer = ReplyBuffer(size);
  if (!buffer) {
    fuse_reply_err(req, ENOMEM);
    return;
  }
  const uint64_t want = std::min<uint64_t>(size, entry->size - static_cast<uint64_t>(off));
  int64_t got = 0;
  while ((uint64_t)got < want) {
    const int64_t n = fs.Inodes().Tree().Read(*entry, static_cast<uint64_t>(off) + got, buffer + got, want - got);
    // A short reply would read as zeros to the end of the page: a file
    // cut by the image's end fails where it is cut.
    if (n <= 0) {
      fuse_reply_err(req, EIO);
      return;
    }
    got += n;
  }
  fuse_reply_buf(req, buffer, static_cast<size_t>(got));
  fs.Ahead().Seen(*entry, ino, static_cast<uint64_t>(off), static_cast<uint64_t>(got));
}

// A name no directory can hold (empty, "." or "..", with '/' or NUL, or
// longer than FUSE carries) would make the kernel fail the whole listing:
// such entries are left out of it.
bool ListableName(std::string_view name) {
  constexpr size_t kLongestName = 1024;
  if (name.empty() || name.size() > kLongestName || name == "." || name == "..")
    return false;
  return !std::memchr(name.data(), '/', name.size()) && !std::memchr(name.data(), '\0', name.size());
}

// Offsets: 0 ".", 1 "..", then child i at i + 2; each entry carries the
// offset of the one after it.
void List(fuse_req_t req, fuse_ino_t ino, size_t size, off_t off, bool plus) {
  const ImageFs &fs = Fs(req);
  int error = 0;
  const disc::Entry *dir = Directory(fs, ino, &error);
  if (!dir) {
    fuse_reply_err(req, error);
    return;
  }
  const size_t first = off < 0 ? 0 : static_cast<size_t>(off);
  // Every listing ends with a call past its last entry: no work for it.
  if (first >= size_t(dir->childCount) + 2) {
    fuse_reply_buf(req, nullptr, 0);
    return;
  }
  char *buffer = ReplyBuffer(size);
  if (!buffer) {
    fuse_reply_err(req, ENOMEM);
    return;
  }
  const std::vector<const disc::Entry *> children = fs.Inodes().Tree().Children(*dir);
  const bool attributes = fs.ListsAttributes();
  bool bare = false;
  size_t used = 0;
  ListingReply listing(buffer, size);
  struct stat attr;
  const size_t total = children.size() + 2;
  for (size_t index = first; index < total; ++index) {
    const disc::Entry &entry = index == 0 ? *dir : index == 1 ? ParentOf(fs, *dir) : *children[index - 2];
    if (index >= 2 && !ListableName(entry.name))
      continue;
    const char *name = index == 0 ? "." : index == 1 ? ".." : entry.name.c_str();
    const size_t length = index == 0 ? 1 : index == 1 ? 2 : entry.name.size();
    const uint64_t next = index + 1;
    if (!plus) {
      struct stat kind;
      fs.Inodes().FillKind(entry, &kind);
      const size_t room = size - used;
      const size_t need = fuse_add_direntry(req, buffer + used, room, name, &kind, static_cast<off_t>(next));
      if (need > room)
        break;
      used += need;
      continue;
    }
    bool added;
    if (!attributes && entry.kind != disc::EntryKind::Directory) {
      added = listing.AddBare(name, length, fs.Inodes().InodeOf(entry), fs.Inodes().KindOf(entry), next);
      bare = bare || added;
    } else {
      fs.Inodes().Fill(entry, &attr);
      added = listing.AddEntry(name, length, attr, kForeverSeconds, next);
    }
    if (!added)
      break;
    used = listing.Used();
  }
  if (bare)
    fs.ListedBare(*dir);
  fuse_reply_buf(req, buffer, used);
}

void ReadDir(fuse_req_t req, fuse_ino_t ino, size_t size, off_t off, struct fuse_file_info *) {
  List(req, ino, size, off, false);
}

void ReadDirPlus(fuse_req_t req, fuse_ino_t ino, size_t size, off_t off, struct fuse_file_info *) {
  List(req, ino, size, off, true);
}

void StatFs(fuse_req_t req, fuse_ino_t) {
  const ImageFs &fs = Fs(req);
  struct statvfs out {};
  out.f_bsize = 2048;
  out.f_frsize = 2048;
  out.f_blocks = static_cast<fsblkcnt_t>((fs.Disc().ImageSize() + 2047) / 2048);
  out.f_files = static_cast<fsfilcnt_t>(fs.Inodes().Count());
  out.f_namemax = 255;
  out.f_flag = ST_RDONLY;
  fuse_reply_statfs(req, &out);
}

}  // namespace

ImageFs::ImageFs(const disc::Disc &disc, const disc::Tree &tree, InodeTable::Owner owner)
    : disc_(disc), ahead_(tree) {
  auto prepare = [this, &tree, owner] {
    inodes_.reset(new InodeTable(tree, owner, tree.Root().modified));
    bare_.reset(new std::atomic<bool>[inodes_->Count()]());
  };
  try {
    preparing_ = std::thread(prepare);
  } catch (const std::system_error &) {
    prepare();
  }
}

ImageFs::~ImageFs() {
  Ready();
  Detach();
}

void ImageFs::Ready() {
  if (preparing_.joinable())
    preparing_.join();
}

void ImageFs::Detach() {
  ahead_.Stop();
  if (dropper_.joinable())
    dropper_.join();
  session_ = nullptr;
}

void ImageFs::ListedBare(const disc::Entry &dir) const {
  if (dir.id < inodes_->Count())
    bare_[dir.id].store(true, std::memory_order_relaxed);
}

void ImageFs::FileLookedUp() const {
  if (statsNames_.load(std::memory_order_relaxed) || statsNames_.exchange(true))
    return;
  // Not from the request's own thread: the kernel may hold the directory
  // that the notice is about while it waits for this reply.
  if (!session_)
    return;
  try {
    dropper_ = std::thread([this] { DropBareListings(); });
  } catch (const std::system_error &) {
    // Without a thread the bare listings stay cached: lookups still answer.
  }
}

void ImageFs::DropBareListings() const {
  for (uint64_t id = 0; id < inodes_->Count(); ++id)
    if (bare_[id].load(std::memory_order_relaxed))
      fuse_lowlevel_notify_inval_inode(session_, id + 1, 0, 0);
}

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
    o.statfs = StatFs;
    return o;
  }();
  return ops;
}
