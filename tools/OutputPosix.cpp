// Every entry is made relative to an open directory descriptor, and
// O_NOFOLLOW, O_EXCL, AT_SYMLINK_NOFOLLOW and opening directories beneath
// the top without links keep a link standing in the tree from redirecting
// it.
#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <csignal>
#include <cstring>

#include <dirent.h>
#include <fcntl.h>
#include <linux/openat2.h>
#include <stdio.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include "Output.h"
#include "Terminal.h"

namespace {

WriteStatus FromErrno(const char *what) {
  const int error = errno;
  const WriteStatus::Kind kind =
      error == ENOSPC || error == EDQUOT || error == EROFS ? WriteStatus::Fatal : WriteStatus::Failed;
  return WriteStatus::Of(kind, std::string(what) + ": " + std::strerror(error));
}

// The files being written, for an interruption to remove: a fixed table,
// so that the signal handler needs neither locks nor allocation. A slot is
// reserved before its file is made and holds the path once the file is
// there, so that the handler never removes what this run did not make.
// The path starts at the top directory, whose descriptor is good on every
// thread, the handler's too. Once an interruption begins, writers stop at
// their next step and the handler waits for them, so that no file is being
// made as it cleans up.
constexpr int kFree = -1, kReserved = -2;
struct alignas(64) TempSlot {
  std::atomic<int> topFd{kFree};  // or kReserved
  std::atomic<bool> parked{false};
  char path[PATH_MAX];
};
constexpr int kSlots = 64;
TempSlot tempSlots[kSlots];
std::atomic<unsigned> tempCounter{0};
std::atomic<bool> interrupted{false};
// Whether the target takes files without a name (O_TMPFILE) and lets this
// process link them in.
std::atomic<bool> unnamedFiles{true};

[[noreturn]] void Park(int slot) {
  if (slot >= 0)
    tempSlots[slot].parked.store(true);
  for (;;)
    pause();  // the interruption ends the process
}

void ParkIfInterrupted(int slot) {
  if (interrupted.load())
    Park(slot);
}

int ReserveSlot() {
  // Each thread starts at a slot of its own, so that writers do not
  // contend for the same ones.
  static std::atomic<unsigned> threads{0};
  thread_local const unsigned first = threads++;
  for (int k = 0; k < kSlots; k++) {
    const int i = (int)((first + (unsigned)k) % kSlots);
    int expected = kFree;
    if (tempSlots[i].topFd.compare_exchange_strong(expected, kReserved)) {
      if (interrupted.load()) {
        tempSlots[i].topFd.store(kFree);
        Park(-1);
      }
      return i;
    }
  }
  return -1;
}

// A writer's step where an interruption may stop it: the temporary it
// writes goes first where its slot could not hold the path (the handler
// waits for the writer to park), then the writer parks.
void ParkIfInterrupted(int slot, int dirFd, const std::string &temp) {
  if (!interrupted.load())
    return;
  if (slot >= 0 && tempSlots[slot].path[0] == '\0' && !temp.empty())
    unlinkat(dirFd, temp.c_str(), 0);
  Park(slot);
}

// Once the file is made; the slot, or -1 without one. A path too long for
// the slot is left to the writer to remove.
int ArmSlot(int slot, int topFd, const std::string &dirPath, int dirFd, const std::string &name) {
  if (slot < 0)
    return slot;
  char *path = tempSlots[slot].path;
  const size_t folder = dirPath.empty() ? 0 : dirPath.size() + 1;
  if (folder + name.size() >= sizeof tempSlots[slot].path) {
    path[0] = '\0';
  } else {
    if (folder) {
      std::memcpy(path, dirPath.data(), dirPath.size());
      path[dirPath.size()] = '/';
    }
    std::memcpy(path + folder, name.c_str(), name.size() + 1);
  }
  tempSlots[slot].topFd.store(topFd);
  ParkIfInterrupted(slot, dirFd, name);
  return slot;
}

void ReleaseSlot(int slot) {
  if (slot >= 0)
    tempSlots[slot].topFd.store(kFree);
}

// A failure before the slot's file was made: the slot goes back.
WriteStatus FailReleasing(int slot, const char *what) {
  const WriteStatus s = FromErrno(what);
  ReleaseSlot(slot);
  return s;
}

// Removes the entry at path below top, never through a link on the way;
// for the signal handler, so it makes only async-signal-safe calls.
void UnlinkBeneath(int top, const char *path) {
  int at = top;
  for (const char *slash; (slash = std::strchr(path, '/')) != nullptr; path = slash + 1) {
    char part[NAME_MAX + 1];
    const size_t n = (size_t)(slash - path);
    // The slot's path was put together from names that fit, but a
    // handler takes nothing on trust.
    const int next = n < sizeof part ? (std::memcpy(part, path, n), part[n] = '\0',
                                       openat(at, part, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC))
                                     : -1;
    if (at != top)
      close(at);
    if (next < 0)
      return;
    at = next;
  }
  unlinkat(at, path, 0);
  if (at != top)
    close(at);
}

// The directory descriptors a thread holds, the last used first. Writers
// have descriptor tables of their own, so a descriptor one thread opened
// means nothing, or another file, on the next: each keeps its own few.
class DirCache {
 public:
  DirCache() = default;
  DirCache(const DirCache &) = delete;
  DirCache &operator=(const DirCache &) = delete;
  ~DirCache() {
    for (Held &h : held_)
      if (h.fd >= 0)
        close(h.fd);
  }
  int Find(uint64_t serial) {
    for (int i = 0; i < kHeld; i++)
      if (held_[i].serial == serial && held_[i].fd >= 0) {
        const Held found = held_[i];
        for (; i > 0; i--)
          held_[i] = held_[i - 1];
        held_[0] = found;
        return found.fd;
      }
    return -1;
  }
  void Put(uint64_t serial, int fd) {
    if (held_[kHeld - 1].fd >= 0)
      close(held_[kHeld - 1].fd);
    for (int i = kHeld - 1; i > 0; i--)
      held_[i] = held_[i - 1];
    held_[0] = Held{serial, fd};
  }
  void Drop(uint64_t serial) {
    for (Held &h : held_)
      if (h.serial == serial && h.fd >= 0) {
        close(h.fd);
        h = Held();
      }
  }

 private:
  struct Held {
    uint64_t serial = 0;
    int fd = -1;
  };
  // A writer works in one directory at a time; a hard link needs two.
  static constexpr int kHeld = 4;
  Held held_[kHeld];
};

thread_local DirCache dirCache;
std::atomic<uint64_t> dirSerials{0};
std::atomic<bool> hasOpenat2{true};

// A directory at path below top, reached through directories only: no
// link and no ".." on the way. One call takes as much of the path as the
// system allows; older kernels, and sandboxes that forbid the call, take
// a name at a time.
int OpenBeneath(int top, const std::string &path) {
  bool many = hasOpenat2.load(std::memory_order_relaxed);
  int at = top;
  for (size_t begin = 0;;) {
    size_t end = path.find('/', begin);
    if (many && path.size() - begin >= PATH_MAX) {
      const size_t cut = path.rfind('/', begin + PATH_MAX - 1);
      end = cut != std::string::npos && cut > begin ? cut : end;
    } else if (many) {
      end = std::string::npos;
    }
    const std::string step = path.substr(begin, end == std::string::npos ? std::string::npos : end - begin);
    int next;
    if (many) {
      struct open_how how;
      std::memset(&how, 0, sizeof how);
      how.flags = O_RDONLY | O_DIRECTORY | O_CLOEXEC;
      how.resolve = RESOLVE_BENEATH | RESOLVE_NO_SYMLINKS;
      next = (int)syscall(SYS_openat2, at, step.c_str(), &how, sizeof how);
      if (next < 0 && (errno == ENOSYS || errno == EPERM || errno == EINVAL)) {
        if (errno == ENOSYS)
          hasOpenat2.store(false);
        many = false;
        continue;
      }
    } else {
      next = openat(at, step.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    }
    const int error = errno;
    if (at != top)
      close(at);
    if (next < 0 || end == std::string::npos) {
      errno = error;
      return next;
    }
    at = next;
    begin = end + 1;
  }
}

std::string TempName() {
  static const std::string prefix = ".dvd-image-" + std::to_string(getpid()) + "-";
  return prefix + std::to_string(tempCounter++) + ".part";
}

// The bits umask takes from a new entry's mode, read while one thread runs
// (umask can only be read by setting it).
mode_t umaskBits = 022;

void ReadUmask() {
  umaskBits = umask(0);
  umask(umaskBits);
}

// The mode to create a file with, and whether it must be set again after.
// Setuid, setgid and sticky go on last, after the owner: writing and
// chown take them off again.
mode_t CreationMode(const EntryFacts &facts, bool &setAfter) {
  const mode_t mode = (mode_t)facts.mode & 0777;
  setAfter = (facts.hasMode && (mode & umaskBits) != 0) || (facts.mode & 07000) != 0;
  return mode;
}

// Gives an entry its recorded owner where that is kept; the first refusal
// (only root may give files away) is said, once.
void SetOwner(int dirFd, const char *name, const EntryFacts &facts) {
  static std::atomic<bool> refused{false};
  if (!facts.hasOwner)
    return;
  const int done = name ? fchownat(dirFd, name, facts.uid, facts.gid, AT_SYMLINK_NOFOLLOW)
                        : fchown(dirFd, facts.uid, facts.gid);
  if (done != 0 && (errno == EPERM || errno == EINVAL) && !refused.exchange(true))
    ReportNote("owners are not kept: giving files to other users needs root");
}

// Access and modification times; false when the entry records neither.
bool TimesOf(const EntryFacts &facts, struct timespec *times) {
  const disc::Time *sources[2] = {&facts.accessed, &facts.modified};
  for (int i = 0; i < 2; i++) {
    times[i].tv_sec = (time_t)sources[i]->seconds;
    times[i].tv_nsec = sources[i]->valid ? (long)sources[i]->nanoseconds : UTIME_OMIT;
  }
  return facts.modified.valid || facts.accessed.valid;
}

void SetTimes(int fd, const EntryFacts &facts) {
  struct timespec times[2];
  if (TimesOf(facts, times))
    futimens(fd, times);
}

void SetLinkTimes(int dirFd, const std::string &name, const EntryFacts &facts) {
  struct timespec times[2];
  if (TimesOf(facts, times))
    utimensat(dirFd, name.c_str(), times, AT_SYMLINK_NOFOLLOW);
}

// mkdir -p, following whatever the user's path leads through.
void MakeParents(const std::string &path) {
  for (size_t slash = path.find('/', 1); slash != std::string::npos; slash = path.find('/', slash + 1))
    mkdir(path.substr(0, slash).c_str(), 0777);
  mkdir(path.c_str(), 0777);
}

// What stands at a name: Ok when nothing does.
WriteStatus CheckFree(int dirFd, const std::string &name, bool force) {
  struct stat st;
  if (fstatat(dirFd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0)
    return WriteStatus::Success();
  if (S_ISDIR(st.st_mode))
    return WriteStatus::Of(WriteStatus::DirectoryInTheWay, "a directory stands where a file goes");
  if (!force)
    return WriteStatus::Of(WriteStatus::Exists, "exists already");
  return WriteStatus::Success();
}

// Moves a finished temporary to its name; without force never over
// anything that appeared there meanwhile.
WriteStatus Rename(int dirFd, const std::string &temp, const std::string &name, bool force) {
  if (force) {
    if (renameat(dirFd, temp.c_str(), dirFd, name.c_str()) == 0)
      return WriteStatus::Success();
    if (errno == EISDIR || errno == ENOTEMPTY || errno == EEXIST)
      return WriteStatus::Of(WriteStatus::DirectoryInTheWay, "a directory stands where a file goes");
    return FromErrno("cannot rename into place");
  }
  // One call where the file system can rename without replacing; a hard
  // link and an unlink where it cannot.
  if (renameat2(dirFd, temp.c_str(), dirFd, name.c_str(), RENAME_NOREPLACE) == 0)
    return WriteStatus::Success();
  if (errno == EEXIST)
    return CheckFree(dirFd, name, false);
  if (linkat(dirFd, temp.c_str(), dirFd, name.c_str(), 0) == 0) {
    unlinkat(dirFd, temp.c_str(), 0);
    return WriteStatus::Success();
  }
  if (errno == EEXIST)
    return CheckFree(dirFd, name, false);
  // Symbolic links cannot always be hard-linked; a plain rename then, after
  // a last look.
  const WriteStatus free = CheckFree(dirFd, name, false);
  if (!free.ok())
    return free;
  if (renameat(dirFd, temp.c_str(), dirFd, name.c_str()) == 0)
    return WriteStatus::Success();
  return FromErrno("cannot rename into place");
}

// Gives a whole unnamed file its name, never over anything. Linking by
// the descriptor alone needs a privilege; without it the link goes
// through /proc, and later files through temporaries, which cost less.
WriteStatus LinkUnnamed(int fd, int dirFd, const std::string &name) {
  int linked = linkat(fd, "", dirFd, name.c_str(), AT_EMPTY_PATH);
  if (linked != 0 && (errno == EPERM || errno == ENOENT || errno == EACCES || errno == EINVAL)) {
    unnamedFiles.store(false);
    const std::string self = "/proc/self/fd/" + std::to_string(fd);
    linked = linkat(AT_FDCWD, self.c_str(), dirFd, name.c_str(), AT_SYMLINK_FOLLOW);
  }
  if (linked == 0)
    return WriteStatus::Success();
  if (errno == EEXIST) {
    const WriteStatus there = CheckFree(dirFd, name, false);
    return there.ok() ? WriteStatus::Of(WriteStatus::Exists, "exists already") : there;
  }
  return FromErrno("cannot put the file in place");
}

// A link made under a temporary name, renamed to its own; the slot stays
// armed until the temporary is gone, so an interruption removes it.
WriteStatus PutLinkInPlace(int dirFd, const std::string &temp, const std::string &name, bool force, int slot) {
  const WriteStatus s = Rename(dirFd, temp, name, force);
  if (!s.ok())
    unlinkat(dirFd, temp.c_str(), 0);
  ReleaseSlot(slot);
  ParkIfInterrupted(-1);
  return s;
}

}  // namespace

void RemoveTemporaries() {
  interrupted.store(true);
  // Writers finish the step they are in, a second at most.
  for (int wait = 0; wait < 200; wait++) {
    bool busy = false;
    for (TempSlot &slot : tempSlots) {
      const int fd = slot.topFd.load();
      busy |= fd == kReserved || (fd >= 0 && !slot.parked.load());
    }
    if (!busy)
      break;
    const struct timespec pause = {0, 5000000};
    nanosleep(&pause, nullptr);
  }
  for (TempSlot &slot : tempSlots) {
    const int fd = slot.topFd.load();
    if (fd >= 0 && slot.path[0] != '\0')
      UnlinkBeneath(fd, slot.path);
  }
}

OutFile::~OutFile() { Discard(); }

void OutFile::Discard() {
  if (fd_ >= 0) {
    close(fd_);
    fd_ = -1;
  }
  if (!tempName_.empty()) {
    unlinkat(dir_->Fd(), tempName_.c_str(), 0);
    tempName_.clear();
  }
  ReleaseSlot(slot_);
  slot_ = -1;
  ParkIfInterrupted(-1);
}

WriteStatus OutFile::Write(const char *data, size_t size) {
  while (size > 0) {
    if (interrupted.load())
      ParkIfInterrupted(slot_, dir_->Fd(), tempName_);
    const ssize_t n = write(fd_, data, size);
    if (n < 0) {
      if (errno == EINTR)
        continue;
      return FromErrno("cannot write");
    }
    data += n;
    size -= (size_t)n;
  }
  return WriteStatus::Success();
}

int64_t OutFile::SendFrom(const disc::Disc &disc, uint64_t at, uint64_t count) {
  if (interrupted.load())
    ParkIfInterrupted(slot_, dir_->Fd(), tempName_);
  const int64_t n = disc.SendImage(at, count, fd_);
  return n == disc::Disc::kCannotSend ? -1 : n < 0 ? 0 : n;
}

WriteStatus OutFile::Finish(const EntryFacts &facts) {
  bool setMode = false;
  CreationMode(facts, setMode);
  SetOwner(fd_, nullptr, facts);
  if (setMode && fchmod(fd_, facts.mode) != 0)
    return FromErrno("cannot set the mode");
  SetTimes(fd_, facts);
  const int dirFd = dir_->Fd();
  if (dirFd < 0)
    return FromErrno("cannot open the directory");
  if (direct_) {
    const WriteStatus s = LinkUnnamed(fd_, dirFd, *name_);
    Discard();
    return s;
  }
  const int fd = fd_;
  fd_ = -1;
  if (close(fd) != 0)
    return FromErrno("cannot write");
  const WriteStatus s = Rename(dirFd, tempName_, *name_, force_);
  if (s.ok())
    tempName_.clear();
  Discard();
  return s;
}

int OutDir::TopFd() const { return top_ ? top_->fd_ : fd_; }

int OutDir::Fd() {
  if (!top_)
    return fd_;
  int fd = dirCache.Find(serial_);
  if (fd < 0) {
    fd = OpenBeneath(top_->fd_, path_);
    if (fd >= 0)
      dirCache.Put(serial_, fd);
  }
  return fd;
}

OutDir::~OutDir() {
  const int fd = Fd();
  if (fd >= 0) {
    SetOwner(fd, nullptr, facts_);
    if ((facts_.hasMode && !(fresh_ && facts_.mode == createdMode_)) || (facts_.mode & 07000) || facts_.hasOwner)
      fchmod(fd, facts_.hasMode ? facts_.mode : createdMode_ | (facts_.mode & 07000));
    SetTimes(fd, facts_);
  }
  if (top_)
    dirCache.Drop(serial_);
  else if (fd_ >= 0)
    close(fd_);
}

WriteStatus OutDir::OpenTop(const std::string &path, bool create, std::shared_ptr<OutDir> &out) {
  ReadUmask();
  if (create)
    MakeParents(path);
  const int fd = open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0)
    return FromErrno("cannot open the directory");
  // A read-only file system, or a directory the process may not write,
  // says so now, once, rather than at every entry.
  if (faccessat(fd, ".", W_OK, AT_EACCESS) != 0 && (errno == EROFS || errno == EACCES || errno == EPERM)) {
    close(fd);
    return FromErrno("cannot write into the directory");
  }
  out.reset(new OutDir());
  out->fd_ = fd;
  return WriteStatus::Success();
}

WriteStatus OutDir::MakeSubdir(const std::string &name, bool force, const EntryFacts &facts,
                               std::shared_ptr<OutDir> &out) {
  // Made with its own mode where that leaves it open to this run, so that
  // most directories need no mode set afterwards.
  const mode_t mode = ((mode_t)facts.mode & 0777) | S_IRWXU;
  const int fd = Fd();
  if (fd < 0)
    return FromErrno("cannot open the directory");
  bool made = mkdirat(fd, name.c_str(), mode) == 0;
  if (!made) {
    if (errno != EEXIST)
      return FromErrno("cannot make the directory");
    struct stat st;
    if (fstatat(fd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISDIR(st.st_mode)) {
      if (!force)
        return WriteStatus::Of(WriteStatus::Exists,
                               "something other than a directory stands there (--force replaces it)");
      if (unlinkat(fd, name.c_str(), 0) != 0)
        return FromErrno("cannot remove what stands there");
      if (mkdirat(fd, name.c_str(), mode) != 0)
        return FromErrno("cannot make the directory");
      made = true;
    }
  }
  out.reset(new OutDir());
  out->facts_ = facts;
  // Left open to its owner whatever is recorded (bridges record r-x for
  // every directory), so that whoever extracted a tree can remove it.
  out->facts_.mode |= S_IRWXU;
  out->fresh_ = made;
  out->createdMode_ = mode & ~umaskBits;
  out->top_ = top_ ? top_ : shared_from_this();
  out->path_ = path_.empty() ? name : path_ + "/" + name;
  out->serial_ = ++dirSerials;
  return WriteStatus::Success();
}

WriteStatus OutDir::Enter() {
  if (Fd() < 0)
    return FromErrno("cannot open the directory");
  return WriteStatus::Success();
}

WriteStatus OutDir::OpenNewFile(const std::string &name, bool force, bool direct, const EntryFacts &facts,
                                OutFile &out) {
  bool setMode = false;
  const mode_t mode = CreationMode(facts, setMode);
  const int dirFd = Fd();
  if (dirFd < 0)
    return FromErrno("cannot open the directory");
  // A look first where the directory was not made by us, so that what
  // stands there is reported before anything is written.
  if (!fresh_) {
    const WriteStatus free = CheckFree(dirFd, name, force);
    if (!free.ok())
      return free;
  }
  // A file without a name takes one only once it is whole, and vanishes
  // with the process otherwise: nothing partial ever stands under a name.
  if (direct && !force && unnamedFiles.load(std::memory_order_relaxed)) {
    const int fd = openat(dirFd, ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, mode);
    if (fd >= 0) {
      out.dir_ = this;
      out.fd_ = fd;
      out.name_ = &name;
      out.direct_ = true;
      return WriteStatus::Success();
    }
    if (errno == EOPNOTSUPP || errno == EISDIR || errno == EINVAL)
      unnamedFiles.store(false);
  }
  const std::string made = TempName();
  const int slot = ReserveSlot();
  const int fd = openat(dirFd, made.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
  if (fd < 0)
    return FailReleasing(slot, "cannot create");
  out.dir_ = this;
  out.fd_ = fd;
  out.name_ = &name;
  out.tempName_ = made;
  out.force_ = force;
  out.slot_ = ArmSlot(slot, TopFd(), path_, dirFd, made);
  return WriteStatus::Success();
}

WriteStatus OutDir::MakeSymlink(const std::string &name, const std::string &target, bool force,
                                const EntryFacts &facts) {
  const int fd = Fd();
  if (fd < 0)
    return FromErrno("cannot open the directory");
  const WriteStatus free = CheckFree(fd, name, force);
  if (!free.ok())
    return free;
  const std::string temp = TempName();
  const int slot = ReserveSlot();
  if (symlinkat(target.c_str(), fd, temp.c_str()) != 0)
    return FailReleasing(slot, "cannot make the symbolic link");
  ArmSlot(slot, TopFd(), path_, fd, temp);
  SetOwner(fd, temp.c_str(), facts);
  SetLinkTimes(fd, temp, facts);
  return PutLinkInPlace(fd, temp, name, force, slot);
}

unsigned OutDir::RemoveLeftovers() {
  if (fresh_)
    return 0;
  const int fd = Fd();
  const int listing = fd < 0 ? -1 : openat(fd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  DIR *dir = listing < 0 ? nullptr : fdopendir(listing);
  if (!dir) {
    if (listing >= 0)
      close(listing);
    return 0;
  }
  unsigned removed = 0;
  const unsigned long self = (unsigned long)getpid();
  while (const struct dirent *d = readdir(dir)) {
    unsigned long pid = 0;
    // A process that is gone answers ESRCH; one of another user's EPERM.
    if (IsTemporaryName(d->d_name, pid) && pid != self && pid <= INT_MAX && kill((pid_t)pid, 0) != 0 &&
        errno == ESRCH && unlinkat(fd, d->d_name, 0) == 0)
      removed++;
  }
  closedir(dir);
  return removed;
}

WriteStatus OutDir::MakeNode(const std::string &name, disc::EntryKind kind, uint64_t device, bool force,
                             const EntryFacts &facts, bool *needsRoot) {
  const int fd = Fd();
  if (fd < 0)
    return FromErrno("cannot open the directory");
  const WriteStatus free = CheckFree(fd, name, force);
  if (!free.ok())
    return free;
  mode_t type = S_IFIFO;
  if (kind == disc::EntryKind::CharDevice)
    type = S_IFCHR;
  else if (kind == disc::EntryKind::BlockDevice)
    type = S_IFBLK;
  const std::string temp = TempName();
  const int slot = ReserveSlot();
  const dev_t number = type == S_IFIFO ? 0 : makedev((unsigned)(device >> 32), (unsigned)device);
  if (mknodat(fd, temp.c_str(), type | ((mode_t)facts.mode & 0777), number) != 0) {
    *needsRoot = errno == EPERM;
    return FailReleasing(slot, "cannot make it");
  }
  ArmSlot(slot, TopFd(), path_, fd, temp);
  SetOwner(fd, temp.c_str(), facts);
  bool setMode = false;
  CreationMode(facts, setMode);
  if (setMode)
    fchmodat(fd, temp.c_str(), (mode_t)facts.mode, 0);
  SetLinkTimes(fd, temp, facts);
  return PutLinkInPlace(fd, temp, name, force, slot);
}

WriteStatus OutDir::MakeHardLink(OutDir &from, const std::string &fromName, const std::string &name, bool force) {
  const int fd = Fd();
  const int fromFd = fd < 0 ? -1 : from.Fd();
  if (fromFd < 0)
    return FromErrno("cannot open the directory");
  const WriteStatus free = CheckFree(fd, name, force);
  if (!free.ok())
    return free;
  const std::string temp = TempName();
  const int slot = ReserveSlot();
  if (linkat(fromFd, fromName.c_str(), fd, temp.c_str(), 0) != 0)
    return FailReleasing(slot, "cannot make the hard link");
  ArmSlot(slot, TopFd(), path_, fd, temp);
  return PutLinkInPlace(fd, temp, name, force, slot);
}

WriteStatus WriteFileAtPath(const std::string &path, const char *data, size_t size, bool force) {
  const size_t slash = path.rfind('/');
  const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
  const std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
  if (name.empty() || name == "." || name == "..") {
    errno = EISDIR;
    return FromErrno("cannot create");
  }
  std::shared_ptr<OutDir> dir;
  WriteStatus s = OutDir::OpenTop(folder, false, dir);
  if (!s.ok())
    return s;
  return dir->WriteWholeFile(name, data, size, force, EntryFacts());
}
