// The few operating-system services the library uses, with the contracts of
// their Win32 namesakes. The Windows build forwards to kernel32; the POSIX
// build reproduces the same results (including the error codes) so that
// everything above this layer behaves identically on both.
#pragma once

#include <cstdint>

namespace NPlatform {

typedef void *FileHandle;
// INVALID_HANDLE_VALUE
inline FileHandle InvalidHandle() { return reinterpret_cast<FileHandle>(static_cast<intptr_t>(-1)); }

// Win32 error codes that the POSIX layer reproduces.
enum : uint32_t {
  kErrorSuccess = 0,
  kErrorInvalidFunction = 1,
  kErrorFileNotFound = 2,
  kErrorPathNotFound = 3,
  kErrorTooManyOpenFiles = 4,
  kErrorAccessDenied = 5,
  kErrorInvalidHandle = 6,
  kErrorNotEnoughMemory = 8,
  kErrorSharingViolation = 32,
  kErrorHandleEof = 38,
  kErrorInvalidParameter = 87,
  kErrorNoUnicodeTranslation = 1113,
  kErrorInsufficientBuffer = 122,
  kErrorFilenameTooLong = 206,
  kErrorNegativeSeek = 131,
};

enum : uint32_t { kFileBegin = 0, kFileCurrent = 1, kFileEnd = 2 };
enum : uint32_t { kCpAcp = 0, kCpUtf8 = 65001 };
const uint32_t kInvalidSetFilePointer = 0xFFFFFFFFu;
const uint32_t kInvalidFileSize = 0xFFFFFFFFu;

struct SystemTime {
  uint16_t wYear, wMonth, wDayOfWeek, wDay, wHour, wMinute, wSecond, wMilliseconds;
};

struct FileTime {
  uint32_t dwLowDateTime;
  uint32_t dwHighDateTime;
};

uint32_t GetLastError();
void SetLastError(uint32_t code);

// CreateFileW(path, GENERIC_READ, FILE_SHARE_READ, NULL, OPEN_EXISTING,
// FILE_ATTRIBUTE_NORMAL, NULL). Returns InvalidHandle() on failure.
FileHandle OpenFileForRead(const char16_t *path);
bool ReadFile(FileHandle h, void *data, uint32_t size, uint32_t *processed);
// SetFilePointer: low word of the result, high word through *distanceHigh.
uint32_t SetFilePointer(FileHandle h, int32_t distanceLow, int32_t *distanceHigh, uint32_t method);
uint32_t GetFileSize(FileHandle h, uint32_t *sizeHigh);
bool CloseHandle(FileHandle h);

// MultiByteToWideChar / WideCharToMultiByte. Code page 0 is the ANSI code
// page (UTF-8 on POSIX). srcLen -1 means up to and including the NUL.
// A destination size of 0 asks for the size needed.
int MultiByteToWideChar(uint32_t codePage, uint32_t flags, const char *src, int srcLen, char16_t *dest,
                        int destLen);
int WideCharToMultiByte(uint32_t codePage, uint32_t flags, const char16_t *src, int srcLen, char *dest,
                        int destLen, const char *defaultChar, int *usedDefaultChar);

bool SystemTimeToFileTime(const SystemTime *st, FileTime *ft);
void GetLocalTime(SystemTime *st);

// VirtualQuery on an object of this library, then GetModuleFileNameA on the
// allocation base. Returns the length written (0 on failure).
uint32_t GetOwnModuleFileName(char *buffer, uint32_t size);
// The separator in the path GetOwnModuleFileName gives.
char ModulePathSeparator();
// The fopen mode that appends text with the platform's line ends.
const char *AppendTextMode();
uint32_t GetTempPathA(uint32_t size, char *buffer);
bool DeleteFileA(const char *path);
bool MoveFileA(const char *from, const char *to);

}  // namespace NPlatform
