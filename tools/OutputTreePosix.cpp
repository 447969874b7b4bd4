// Every entry is made relative to an open directory descriptor, and
// O_NOFOLLOW or O_EXCL keep a link standing in the tree from redirecting it.
#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "DateFormat.h"
#include "OutputTree.h"

namespace {

WriteStatus FromErrno(const char *what) { return WriteStatus::Failure(std::string(what) + ": " + std::strerror(errno)); }

// An entry without a date counts as success, so callers need no check of their own.
bool SetModificationTime(int fd, const FILETIME &date) {
  if (!HasDate(date))
    return true;
  int64_t seconds;
  long nanoseconds;
  ToUnixTime(date, seconds, nanoseconds);
  struct timespec times[2];
  times[0].tv_sec = 0;
  // UTIME_OMIT leaves the access time as it stands; tv_sec is then ignored.
  times[0].tv_nsec = UTIME_OMIT;
  times[1].tv_sec = (time_t)seconds;
  times[1].tv_nsec = nanoseconds;
  return futimens(fd, times) == 0;
}

// A symbolic link at name makes this fail, even one that leads to a directory.
int OpenSubdir(int parent, const std::string &name) {
  return openat(parent, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
}

// mkdir -p, following whatever the user's path leads through.
void MakeParents(const std::string &path) {
  // For "/a/b/c" the loop makes "/a" and "/a/b", and the call after it "/a/b/c"; starting at 1
  // skips the root's slash. Failures go unreported, since directories that exist already fail too;
  // OpenTop's open() then decides.
  for (size_t slash = path.find('/', 1); slash != std::string::npos; slash = path.find('/', slash + 1))
    mkdir(path.substr(0, slash).c_str(), 0777);
  mkdir(path.c_str(), 0777);
}

}  // namespace

OutFile::~OutFile() {
  if (fd_ >= 0)
    close(fd_);
}

WriteStatus OutFile::Write(const char *data, size_t size) {
  while (size > 0) {
    const ssize_t n = write(fd_, data, size);
    if (n < 0) {
      if (errno == EINTR)
        continue;
      return FromErrno("cannot write");
    }
    // write() may take less than asked: if 6 of 10 bytes go, the next pass sends the 4 left.
    data += n;
    size -= (size_t)n;
  }
  return WriteStatus::Success();
}

WriteStatus OutFile::Finish(const FILETIME &date) {
  // Set after the last write, which would move the time again, and while the descriptor is still
  // open.
  const bool dated = SetModificationTime(fd_, date);
  const int fd = fd_;
  // Cleared before close(), whatever that returns, so that the destructor cannot close a number
  // that another thread may have been given since.
  fd_ = -1;
  if (close(fd) != 0)
    return FromErrno("cannot write");
  if (!dated)
    return FromErrno("cannot set the date");
  return WriteStatus::Success();
}

OutDir::~OutDir() {
  if (fd_ >= 0) {
    SetModificationTime(fd_, date_);
    close(fd_);
  }
  live_--;
}

WriteStatus OutDir::OpenTop(const std::string &path, bool create, std::shared_ptr<OutDir> &out) {
  if (create)
    MakeParents(path);
  const int fd = open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0)
    return FromErrno("cannot open the directory");
  out.reset(new OutDir());
  out->fd_ = fd;
  return WriteStatus::Success();
}

WriteStatus OutDir::MakeSubdir(const std::string &name, bool force, std::shared_ptr<OutDir> &out) {
  if (mkdirat(fd_, name.c_str(), 0777) != 0) {
    if (errno != EEXIST)
      return FromErrno("cannot make the directory");
    // Opened only to tell a directory from anything else; both ways then meet at the open below.
    const int existing = OpenSubdir(fd_, name);
    if (existing < 0) {
      if (!force)
        return WriteStatus::Existing("something other than a directory stands there (--force replaces it)");
      if (unlinkat(fd_, name.c_str(), 0) != 0)
        return FromErrno("cannot remove what stands there");
      if (mkdirat(fd_, name.c_str(), 0777) != 0)
        return FromErrno("cannot make the directory");
    } else {
      close(existing);
    }
  }
  const int fd = OpenSubdir(fd_, name);
  if (fd < 0)
    return FromErrno("cannot open the directory");
  out.reset(new OutDir());
  out->fd_ = fd;
  return WriteStatus::Success();
}

WriteStatus OutDir::OpenNewFile(const std::string &name, bool force, OutFile &out) {
  // O_EXCL makes the check and the creation one step, and it fails on a link too, even a dangling
  // one.
  const int flags = O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC;
  int fd = openat(fd_, name.c_str(), flags, 0666);
  if (fd < 0 && errno == EEXIST) {
    if (!force)
      return WriteStatus::Existing("exists already (--force replaces it)");
    // Without AT_REMOVEDIR this refuses a directory, so force replaces files and links only. A
    // link itself goes, not its target.
    if (unlinkat(fd_, name.c_str(), 0) != 0)
      return FromErrno("cannot remove what stands there");
    fd = openat(fd_, name.c_str(), flags, 0666);
  }
  if (fd < 0)
    return FromErrno("cannot create");
  out.fd_ = fd;
  return WriteStatus::Success();
}

WriteStatus WriteFileAtPath(const std::string &path, const char *data, size_t size, bool force) {
  const size_t slash = path.rfind('/');
  // "out/a.bin" gives "a.bin" in "out", "a.bin" gives "." as the folder, and "/a.bin" gives "/".
  const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
  const std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
  if (name.empty() || name == "." || name == "..") {
    // No call has failed here, so errno is set by hand for FromErrno to read.
    errno = EISDIR;
    return FromErrno("cannot create");
  }
  std::shared_ptr<OutDir> dir;
  WriteStatus s = OutDir::OpenTop(folder, false, dir);
  if (!s.ok())
    return s;
  return dir->WriteWholeFile(name, data, size, force, FILETIME{0, 0});
}
