// POSIX stand-ins for the Win32 calls, giving the results and error codes
// that the same calls give on Windows. The ANSI code page is UTF-8.
#include <dlfcn.h>
#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "../common/Utf8.h"
#include "Platform.h"
#include "SystemTimeCheck.h"

namespace NPlatform {

// The error slot behind GetLastError, one per thread, so a failure on one thread never overwrites
// the code another is about to read. Functions here set it when they fail; most leave it alone on
// success, so it means something only after a failed call. SetFilePointer and GetFileSize also
// clear it on success.
static thread_local uint32_t g_lastError = 0;

uint32_t GetLastError() { return g_lastError; }
void SetLastError(uint32_t code) { g_lastError = code; }

namespace {

// Codes that Platform.h does not name; callers meet them only as numbers from GetLastError.
const uint32_t kErrorGenFailure = 31;
const uint32_t kErrorIoDevice = 1117;
const uint32_t kErrorAlreadyExists = 183;

// A handle is the descriptor itself cast to a pointer, so nothing is allocated for it.
// InvalidHandle() turns back into -1, which the system calls refuse with EBADF, reported as
// kErrorInvalidHandle.
int ToFd(FileHandle h) { return (int)reinterpret_cast<intptr_t>(h); }

uint32_t ErrorOfErrno(int e) {
  switch (e) {
    case ENOENT: return kErrorFileNotFound;
    case ENOTDIR: return kErrorPathNotFound;
    case EACCES:
    case EPERM:
    case EISDIR:
    case EROFS: return kErrorAccessDenied;
    case ENAMETOOLONG: return kErrorFilenameTooLong;
    case EMFILE:
    case ENFILE: return kErrorTooManyOpenFiles;
    case EBADF: return kErrorInvalidHandle;
    case ENOMEM: return kErrorNotEnoughMemory;
    case EINVAL: return kErrorInvalidParameter;
    case EEXIST: return kErrorAlreadyExists;
    case EIO: return kErrorIoDevice;
    default: return kErrorGenFailure;
  }
}

// Must run directly after the failed call, before anything else can change errno.
void SetErrorFromErrno() { g_lastError = ErrorOfErrno(errno); }

// Windows tells a missing file from a missing folder on its way.
uint32_t MissingPathError(const std::string &path) {
  // For "/a/b/c" the parent "/a/b" is looked up: if it is a folder, only the file is missing,
  // otherwise the path is. A bare name or one directly under the root has no parent that could be
  // missing.
  const size_t slash = path.find_last_of('/');
  if (slash == std::string::npos || slash == 0)
    return kErrorFileNotFound;
  struct stat st;
  const std::string parent = path.substr(0, slash);
  if (stat(parent.c_str(), &st) != 0 || !S_ISDIR(st.st_mode))
    return kErrorPathNotFound;
  return kErrorFileNotFound;
}

bool IsUtf8CodePage(uint32_t codePage) { return codePage == kCpAcp || codePage == kCpUtf8; }

std::string WideToUtf8Path(const char16_t *path) {
  std::string out;
  // The first call only measures. With length -1 the count includes the terminating NUL, so the
  // string is sized to n for the second call and then cut by one. An empty path gives n = 1 and an
  // empty result, the same as a failed conversion.
  const int n = WideCharToMultiByte(kCpUtf8, 0, path, -1, nullptr, 0, nullptr, nullptr);
  if (n <= 0)
    return out;
  out.resize((size_t)n);
  WideCharToMultiByte(kCpUtf8, 0, path, -1, &out[0], n, nullptr, nullptr);
  out.resize((size_t)n - 1);
  return out;
}

}  // namespace

FileHandle OpenFileForRead(const char16_t *path) {
  const std::string p = WideToUtf8Path(path);
  if (p.empty()) {
    g_lastError = kErrorPathNotFound;
    return InvalidHandle();
  }
  int fd;
  do
    fd = open(p.c_str(), O_RDONLY | O_CLOEXEC);
  while (fd < 0 && errno == EINTR);
  if (fd < 0) {
    g_lastError = errno == ENOENT ? MissingPathError(p) : ErrorOfErrno(errno);
    return InvalidHandle();
  }
  struct stat st;
  // open with O_RDONLY succeeds on a directory, so directories have to be turned away here, with
  // the descriptor closed again.
  if (fstat(fd, &st) != 0 || S_ISDIR(st.st_mode)) {
    close(fd);
    g_lastError = kErrorAccessDenied;
    return InvalidHandle();
  }
  return reinterpret_cast<FileHandle>((intptr_t)fd);
}

// Reads from the current file position until size bytes have arrived, since one read may return
// fewer. Reaching the end of the file is a success with *processed below size, possibly 0. On
// failure *processed still tells how many bytes were stored before the error.
bool ReadFile(FileHandle h, void *data, uint32_t size, uint32_t *processed) {
  uint32_t done = 0;
  while (done < size) {
    const ssize_t n = read(ToFd(h), static_cast<char *>(data) + done, size - done);
    if (n < 0) {
      if (errno == EINTR)
        continue;
      *processed = done;
      SetErrorFromErrno();
      return false;
    }
    if (n == 0)
      break;
    done += (uint32_t)n;
  }
  *processed = done;
  return true;
}

uint32_t SetFilePointer(FileHandle h, int32_t distanceLow, int32_t *distanceHigh, uint32_t method) {
  // With a high word the two halves form one signed 64-bit distance: high -1 and low -16 give -16.
  // The low half goes through uint32_t so that its sign does not spread into the high half.
  // Without a high word the low one is itself signed.
  const int64_t distance = distanceHigh ? (int64_t)(((uint64_t)(uint32_t)*distanceHigh << 32) | (uint32_t)distanceLow)
                                        : (int64_t)distanceLow;
  const int fd = ToFd(h);
  int64_t base;
  if (method == kFileBegin) {
    base = 0;
  } else if (method == kFileCurrent) {
    base = lseek(fd, 0, SEEK_CUR);
  } else if (method == kFileEnd) {
    struct stat st;
    base = fstat(fd, &st) == 0 ? (int64_t)st.st_size : -1;
  } else {
    g_lastError = kErrorInvalidParameter;
    return kInvalidSetFilePointer;
  }
  if (base < 0) {
    SetErrorFromErrno();
    return kInvalidSetFilePointer;
  }
  // base is not negative here, so only a positive distance could overflow; the first test rules
  // that out before the sum in the second is computed.
  if ((distance > 0 && base > INT64_MAX - distance) || base + distance < 0) {
    g_lastError = kErrorNegativeSeek;
    return kInvalidSetFilePointer;
  }
  const int64_t target = base + distance;
  if (lseek(fd, (off_t)target, SEEK_SET) < 0) {
    SetErrorFromErrno();
    return kInvalidSetFilePointer;
  }
  if (distanceHigh)
    *distanceHigh = (int32_t)(uint32_t)((uint64_t)target >> 32);
  // A valid position may have 0xFFFFFFFF as its low word, which equals kInvalidSetFilePointer. The
  // cleared error is what lets a caller tell the two apart; GetFileSize does the same for
  // kInvalidFileSize.
  g_lastError = kErrorSuccess;
  return (uint32_t)target;
}

uint32_t GetFileSize(FileHandle h, uint32_t *sizeHigh) {
  struct stat st;
  if (fstat(ToFd(h), &st) != 0) {
    SetErrorFromErrno();
    return kInvalidFileSize;
  }
  *sizeHigh = (uint32_t)((uint64_t)st.st_size >> 32);
  g_lastError = kErrorSuccess;
  return (uint32_t)(uint64_t)st.st_size;
}

bool CloseHandle(FileHandle h) {
  if (close(ToFd(h)) != 0) {
    SetErrorFromErrno();
    return false;
  }
  return true;
}

int MultiByteToWideChar(uint32_t codePage, uint32_t, const char *src, int srcLen, char16_t *dest, int destLen) {
  if (!IsUtf8CodePage(codePage) || !src || srcLen == 0 || srcLen < -1 || destLen < 0) {
    g_lastError = kErrorInvalidParameter;
    return 0;
  }
  // With -1 the NUL is converted and counted like any other character; with an explicit length no
  // NUL is added to the output.
  const size_t n = srcLen == -1 ? std::strlen(src) + 1 : (size_t)srcLen;
  const unsigned char *s = reinterpret_cast<const unsigned char *>(src);
  size_t count = 0;
  for (size_t i = 0; i < n;) {
    const uint32_t cp = utf8::Decode(s, n, i);
    const size_t units = cp >= 0x10000 ? 2 : 1;
    if (destLen != 0) {
      // Tested for the whole character, so a surrogate pair is never split at the end of dest.
      // What was already written stays there although the result is 0.
      if (count + units > (size_t)destLen) {
        g_lastError = kErrorInsufficientBuffer;
        return 0;
      }
      if (units == 2) {
        // U+1F600 less 0x10000 is 0xF600: its upper bits 0x3D give 0xD83D and its low ten bits
        // 0x200 give 0xDE00.
        dest[count] = (char16_t)(0xD800 + ((cp - 0x10000) >> 10));
        dest[count + 1] = (char16_t)(0xDC00 + ((cp - 0x10000) & 0x3FF));
      } else {
        dest[count] = (char16_t)cp;
      }
    }
    count += units;
    if (count > 0x7FFFFFFF) {
      g_lastError = kErrorInvalidParameter;
      return 0;
    }
  }
  return (int)count;
}

int WideCharToMultiByte(uint32_t codePage, uint32_t, const char16_t *src, int srcLen, char *dest, int destLen,
                        const char *defaultChar, int *usedDefaultChar) {
  if (!IsUtf8CodePage(codePage) || !src || srcLen == 0 || srcLen < -1 || destLen < 0) {
    g_lastError = kErrorInvalidParameter;
    return 0;
  }
  size_t n = (size_t)srcLen;
  if (srcLen == -1) {
    n = 0;
    while (src[n])
      n++;
    n++;
  }
  const char *def = defaultChar ? defaultChar : "?";
  const size_t defLen = std::strlen(def);
  bool usedDef = false;
  size_t count = 0;
  for (size_t i = 0; i < n; i++) {
    // Names are mostly ASCII: take a run of it a byte a unit, as far as
    // the room allows; the general path below reports running out.
    size_t run = n - i;
    // count never exceeds destLen, so the subtraction cannot wrap. When dest is full the run is
    // empty and the next unit goes to the general path, which fails with kErrorInsufficientBuffer.
    if (destLen != 0 && (size_t)destLen - count < run)
      run = (size_t)destLen - count;
    if (0x7FFFFFFF - count < run)
      run = 0x7FFFFFFF - count;
    size_t taken = 0;
    if (destLen != 0)
      for (; taken < run && src[i + taken] < 0x80; taken++)
        dest[count + taken] = (char)src[i + taken];
    else
      while (taken < run && src[i + taken] < 0x80)
        taken++;
    count += taken;
    i += taken;
    if (i == n)
      break;
    uint32_t cp = src[i];
    char buf[4];
    const char *bytes = buf;
    size_t len;
    // A proper pair becomes one code point and uses up both units, the second through this extra
    // step of i. A surrogate that remains afterwards is unpaired and is replaced by the default
    // string.
    if (utf8::IsHighSurrogate(cp) && i + 1 < n && utf8::IsLowSurrogate(src[i + 1])) {
      cp = utf8::FromSurrogates(cp, src[i + 1]);
      i++;
    }
    if (utf8::IsHighSurrogate(cp) || utf8::IsLowSurrogate(cp)) {
      bytes = def;
      len = defLen;
      usedDef = true;
    } else {
      len = utf8::Encode(buf, cp);
    }
    if (destLen != 0) {
      if (count + len > (size_t)destLen) {
        g_lastError = kErrorInsufficientBuffer;
        return 0;
      }
      // At most four bytes: a call to memcpy would cost more than the copy.
      for (size_t k = 0; k < len; k++)
        dest[count + k] = bytes[k];
    }
    count += len;
    if (count > 0x7FFFFFFF) {
      g_lastError = kErrorInvalidParameter;
      return 0;
    }
  }
  if (usedDefaultChar)
    *usedDefaultChar = usedDef ? 1 : 0;
  return (int)count;
}

bool SystemTimeToFileTime(const SystemTime *st, FileTime *ft) {
  if (!IsValidSystemTime(*st)) {
    g_lastError = kErrorInvalidParameter;
    return false;
  }
  // FILETIME counts units of 100 ns: a day count of 1 and a time of 00:00:01.500 make 86401
  // seconds, then 864015000000 ticks.
  const uint64_t seconds = DaysSince1601(*st) * 86400 + st->wHour * 3600u + st->wMinute * 60u + st->wSecond;
  const uint64_t ticks = seconds * 10000000u + st->wMilliseconds * 10000u;
  ft->dwLowDateTime = (uint32_t)ticks;
  ft->dwHighDateTime = (uint32_t)(ticks >> 32);
  return true;
}

void GetLocalTime(SystemTime *st) {
  struct timespec ts;
  clock_gettime(CLOCK_REALTIME, &ts);
  struct tm tm;
  localtime_r(&ts.tv_sec, &tm);
  // struct tm counts years from 1900 and months from 0, while SystemTime holds the full year and
  // months from 1.
  st->wYear = (uint16_t)(tm.tm_year + 1900);
  st->wMonth = (uint16_t)(tm.tm_mon + 1);
  st->wDayOfWeek = (uint16_t)tm.tm_wday;
  st->wDay = (uint16_t)tm.tm_mday;
  st->wHour = (uint16_t)tm.tm_hour;
  st->wMinute = (uint16_t)tm.tm_min;
  st->wSecond = (uint16_t)tm.tm_sec;
  st->wMilliseconds = (uint16_t)(ts.tv_nsec / 1000000);
}

// Exists for its address alone, by which dladdr finds the module that contains this code.
static const int g_moduleMarker = 0;

uint32_t GetOwnModuleFileName(char *buffer, uint32_t size) {
  if (size == 0)
    return 0;
  Dl_info info;
  std::string path;
  if (dladdr(&g_moduleMarker, &info) != 0 && info.dli_fname && info.dli_fname[0] == '/')
    path = info.dli_fname;
  if (path.empty()) {
    // Linked into the executable itself: the loader names it only by argv[0].
    char exe[4096];
    const ssize_t n = readlink("/proc/self/exe", exe, sizeof(exe) - 1);
    if (n <= 0) {
      SetErrorFromErrno();
      return 0;
    }
    path.assign(exe, (size_t)n);
  }
  // When the buffer is too small the path is cut, still terminated, and size itself is returned; a
  // complete path always returns less than size.
  if (path.size() + 1 > size) {
    std::memcpy(buffer, path.data(), size - 1);
    buffer[size - 1] = 0;
    g_lastError = kErrorInsufficientBuffer;
    return size;
  }
  std::memcpy(buffer, path.c_str(), path.size() + 1);
  return (uint32_t)path.size();
}

// dladdr and /proc name the module with '/' separators.
char ModulePathSeparator() { return '/'; }
// No text mode: a newline stays one byte.
const char *AppendTextMode() { return "a+"; }

uint32_t GetTempPathA(uint32_t size, char *buffer) {
  const char *env = std::getenv("TMPDIR");
  std::string dir = env && *env ? env : "/tmp";
  if (dir.back() != '/')
    dir += '/';
  // Too small a buffer is left untouched and the size needed is returned, NUL included; on success
  // the NUL is not counted. For "/tmp/" a size of 5 returns 6, and a size of 6 returns 5.
  if (dir.size() + 1 > size)
    return (uint32_t)dir.size() + 1;
  std::memcpy(buffer, dir.c_str(), dir.size() + 1);
  return (uint32_t)dir.size();
}

bool DeleteFileA(const char *path) {
  if (unlink(path) != 0) {
    SetErrorFromErrno();
    return false;
  }
  return true;
}

bool MoveFileA(const char *from, const char *to) {
  struct stat st;
  // rename would silently replace an existing target, so one is refused first. lstat does not
  // follow links, so even a link that leads nowhere counts as existing.
  if (lstat(to, &st) == 0) {
    g_lastError = kErrorAlreadyExists;
    return false;
  }
  if (rename(from, to) != 0) {
    SetErrorFromErrno();
    return false;
  }
  return true;
}

}  // namespace NPlatform
