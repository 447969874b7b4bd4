// Windows: the real kernel32 calls.
#include <windows.h>

#include "Platform.h"
#include "SystemTimeCheck.h"

namespace NPlatform {

// Forwards each call to the system function of the same purpose, converting between the portable
// types and the Windows ones. The error code is the system's own per-thread value, so nothing is
// stored here. Extra work is done only where the plain call would behave differently: clearing the
// error before seeking and sizing, dropping the default character for UTF-8, and checking dates
// first. The assertion is what permits the casts between char16_t and wchar_t strings.
static_assert(sizeof(wchar_t) == sizeof(char16_t), "UTF-16 wchar_t");

uint32_t GetLastError() { return ::GetLastError(); }
void SetLastError(uint32_t code) { ::SetLastError(code); }

FileHandle OpenFileForRead(const char16_t *path) {
  // Sharing for reading only makes the open fail while another handle has the file open for
  // writing, and keeps later writers out until this one is closed.
  return ::CreateFileW(reinterpret_cast<LPCWSTR>(path), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                       FILE_ATTRIBUTE_NORMAL, nullptr);
}

bool ReadFile(FileHandle h, void *data, uint32_t size, uint32_t *processed) {
  DWORD n = 0;
  const BOOL ok = ::ReadFile(h, data, size, &n, nullptr);
  *processed = n;
  return ok != FALSE;
}

uint32_t SetFilePointer(FileHandle h, int32_t distanceLow, int32_t *distanceHigh, uint32_t method) {
  // LONG and int32_t are different types of the same width, so the high word goes through a local
  // copy.
  LONG high = distanceHigh ? *distanceHigh : 0;
  // A valid position whose low word is all ones must read as success.
  ::SetLastError(NO_ERROR);
  // A null high pointer makes Windows take the low word as a signed 32-bit distance; passing &high
  // regardless would turn -1 into 4294967295.
  const DWORD low = ::SetFilePointer(h, distanceLow, distanceHigh ? &high : nullptr, method);
  if (distanceHigh)
    *distanceHigh = high;
  return low;
}

uint32_t GetFileSize(FileHandle h, uint32_t *sizeHigh) {
  DWORD high = 0;
  ::SetLastError(NO_ERROR);
  // A file of 4294967295 bytes returns the failure value as its low word, so the error cleared
  // above is what marks it as a success.
  const DWORD low = ::GetFileSize(h, &high);
  *sizeHigh = high;
  return low;
}

bool CloseHandle(FileHandle h) { return ::CloseHandle(h) != FALSE; }

int MultiByteToWideChar(uint32_t codePage, uint32_t flags, const char *src, int srcLen, char16_t *dest,
                        int destLen) {
  return ::MultiByteToWideChar(codePage, flags, src, srcLen, reinterpret_cast<LPWSTR>(dest), destLen);
}

int WideCharToMultiByte(uint32_t codePage, uint32_t flags, const char16_t *src, int srcLen, char *dest,
                        int destLen, const char *defaultChar, int *usedDefaultChar) {
  // UTF-8 takes no default character: Windows refuses the call if given one.
  const bool utf8 = codePage == CP_UTF8 || (codePage == CP_ACP && ::GetACP() == CP_UTF8);
  // Windows also refuses a used-default pointer for UTF-8, so this stays FALSE there and the
  // caller receives 0.
  BOOL used = FALSE;
  const int n = ::WideCharToMultiByte(codePage, flags, reinterpret_cast<LPCWSTR>(src), srcLen, dest, destLen,
                                      utf8 ? nullptr : defaultChar,
                                      (utf8 || !usedDefaultChar) ? nullptr : &used);
  if (usedDefaultChar)
    *usedDefaultChar = used ? 1 : 0;
  return n;
}

bool SystemTimeToFileTime(const SystemTime *st, FileTime *ft) {
  if (!IsValidSystemTime(*st)) {
    ::SetLastError(ERROR_INVALID_PARAMETER);
    return false;
  }
  SYSTEMTIME s;
  s.wYear = st->wYear;
  s.wMonth = st->wMonth;
  s.wDayOfWeek = st->wDayOfWeek;
  s.wDay = st->wDay;
  s.wHour = st->wHour;
  s.wMinute = st->wMinute;
  s.wSecond = st->wSecond;
  s.wMilliseconds = st->wMilliseconds;
  FILETIME f;
  // On failure the system has already set the error, and *ft is left untouched.
  if (!::SystemTimeToFileTime(&s, &f))
    return false;
  ft->dwLowDateTime = f.dwLowDateTime;
  ft->dwHighDateTime = f.dwHighDateTime;
  return true;
}

void GetLocalTime(SystemTime *st) {
  SYSTEMTIME s;
  ::GetLocalTime(&s);
  st->wYear = s.wYear;
  st->wMonth = s.wMonth;
  st->wDayOfWeek = s.wDayOfWeek;
  st->wDay = s.wDay;
  st->wHour = s.wHour;
  st->wMinute = s.wMinute;
  st->wSecond = s.wSecond;
  st->wMilliseconds = s.wMilliseconds;
}

static const int g_moduleMarker = 0;

uint32_t GetOwnModuleFileName(char *buffer, uint32_t size) {
  MEMORY_BASIC_INFORMATION mbi;
  // The allocation base of an address inside a loaded module is that module's handle. This names
  // the DLL when the code is linked into one, where a null handle would name the executable.
  if (::VirtualQuery(&g_moduleMarker, &mbi, sizeof(mbi)) == 0)
    return 0;
  return ::GetModuleFileNameA(static_cast<HMODULE>(mbi.AllocationBase), buffer, size);
}

char ModulePathSeparator() { return '\\'; }
// Text mode writes each newline as carriage return and line feed.
const char *AppendTextMode() { return "a+t"; }

// As on POSIX, the result counts the terminator only when the buffer is too small.
uint32_t GetTempPathA(uint32_t size, char *buffer) { return ::GetTempPathA(size, buffer); }
bool DeleteFileA(const char *path) { return ::DeleteFileA(path) != FALSE; }
bool MoveFileA(const char *from, const char *to) { return ::MoveFileA(from, to) != FALSE; }

}  // namespace NPlatform
