/*
 * Carries out the system interface of System.h with Win32 calls and the C runtime. Strings are
 * UTF-8 at the interface and are converted to UTF-16 on the way into the wide system functions and
 * back on the way out. Output takes one of two ways, as UTF-16 to a console or as plain bytes to a
 * file or pipe. Standard input is opened by its own path where it is a disk file, else copied to a
 * temporary file named after the process id, which lets later runs recognise leftovers.
 */
#include <windows.h>

#include <fcntl.h>
#include <io.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <mutex>

#include "System.h"
#include "WideText.h"

const bool kWindowsNames = true;

// The first call measures, the second converts. The length is passed explicitly, so NUL characters
// inside the text survive and no terminator is counted. The empty string is handled first because
// the system function refuses a length of zero, and a failed conversion also comes back empty.
std::wstring Utf8ToWide(const std::string &utf8) {
  if (utf8.empty())
    return std::wstring();
  const int n = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), (int)utf8.size(), nullptr, 0);
  if (n <= 0)
    return std::wstring();
  std::wstring out(n, L'\0');
  MultiByteToWideChar(CP_UTF8, 0, utf8.data(), (int)utf8.size(), &out[0], n);
  return out;
}

std::string WideToUtf8(const std::wstring &wide) {
  if (wide.empty())
    return std::string();
  const int n = WideCharToMultiByte(CP_UTF8, 0, wide.data(), (int)wide.size(), nullptr, 0, nullptr, nullptr);
  if (n <= 0)
    return std::string();
  std::string out(n, '\0');
  WideCharToMultiByte(CP_UTF8, 0, wide.data(), (int)wide.size(), &out[0], n, nullptr, nullptr);
  return out;
}

// In text mode the runtime would write each "\n" as "\r\n", which would corrupt file data sent to
// standard output.
void UseBinaryStdio() {
  _setmode(_fileno(stdout), _O_BINARY);
  _setmode(_fileno(stderr), _O_BINARY);
}

namespace {

// A console, as opposed to a file or a pipe: GetConsoleMode only works there.
bool IsConsole(DWORD which) {
  DWORD mode;
  return GetConsoleMode(GetStdHandle(which), &mode) != 0;
}

// Each call is converted by itself, so data must hold whole UTF-8 characters: one split between
// two calls would turn into replacement characters. The gathering in Terminal.cpp keeps each
// caller's bytes together for this reason.
bool WriteConsoleText(DWORD which, const char *data, size_t size) {
  const std::wstring wide = Utf8ToWide(std::string(data, size));
  DWORD done = 0;
  return WriteConsoleW(GetStdHandle(which), wide.data(), (DWORD)wide.size(), &done, nullptr) != 0;
}

}  // namespace

bool StdoutIsTerminal() { return IsConsole(STD_OUTPUT_HANDLE); }
bool StderrIsTerminal() { return IsConsole(STD_ERROR_HANDLE); }

bool WriteToStdout(const void *data, size_t size, bool *closed) {
  // Looked up once, at the first write; later calls keep to the same way.
  static const bool console = StdoutIsTerminal();
  if (console) {
    // Anything still in the runtime's buffer has to come out before text that bypasses it.
    std::fflush(stdout);
    return WriteConsoleText(STD_OUTPUT_HANDLE, (const char *)data, size);
  }
  if (std::fwrite(data, 1, size, stdout) == size)
    return true;
  // A reader that went away shows as a broken pipe, or under Wine as an
  // invalid argument or a bad descriptor: on a pipe, any failed write is
  // taken as its reader's end.
  if (closed)
    *closed = errno == EPIPE || GetFileType(GetStdHandle(STD_OUTPUT_HANDLE)) == FILE_TYPE_PIPE;
  return false;
}

void WriteToStderr(const std::string &text) {
  static const bool console = StderrIsTerminal();
  if (console) {
    WriteConsoleText(STD_ERROR_HANDLE, text.data(), text.size());
    return;
  }
  std::fwrite(text.data(), 1, text.size(), stderr);
  std::fflush(stderr);
}

bool LocalTime(int64_t seconds, std::tm &out) {
  const __time64_t t = seconds;
  return _localtime64_s(&out, &t) == 0;
}

namespace {

void (*interruptCleanUp)() = nullptr;

// The system runs this on a separate thread while the others go on, so the clean-up can overlap
// with their work. Every kind of control event is treated alike, and ExitProcess does not return.
BOOL WINAPI HandleControl(DWORD) {
  if (interruptCleanUp)
    interruptCleanUp();
  ExitProcess(130);
  return TRUE;
}

}  // namespace

void OnInterrupt(void (*cleanUp)()) {
  interruptCleanUp = cleanUp;
  SetConsoleCtrlHandler(HandleControl, TRUE);
}

// Console control events come on a thread of their own.
void LeaveInterruptsToOthers() {}

// Handles are not handed out under one lock there.
void KeepOwnDescriptors() {}

std::string ErrorText(int error) { return std::strerror(error); }

bool PathIsDirectory(const std::string &path) {
  const DWORD attributes = GetFileAttributesW(Utf8ToWide(path).c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

namespace {

std::wstring AnsiToWide(const std::string &ansi) {
  if (ansi.empty())
    return std::wstring();
  const int n = MultiByteToWideChar(CP_ACP, 0, ansi.data(), (int)ansi.size(), nullptr, 0);
  if (n <= 0)
    return std::wstring();
  std::wstring out(n, L'\0');
  MultiByteToWideChar(CP_ACP, 0, ansi.data(), (int)ansi.size(), &out[0], n);
  return out;
}

}  // namespace

std::string AnsiToUtf8(const std::string &ansi) { return WideToUtf8(AnsiToWide(ansi)); }

std::string Utf8ToAnsi(const std::string &utf8) {
  const std::wstring wide = Utf8ToWide(utf8);
  if (wide.empty())
    return std::string();
  const int n = WideCharToMultiByte(CP_ACP, 0, wide.data(), (int)wide.size(), nullptr, 0, nullptr, nullptr);
  if (n <= 0)
    return std::string();
  std::string out(n, '\0');
  WideCharToMultiByte(CP_ACP, 0, wide.data(), (int)wide.size(), &out[0], n, nullptr, nullptr);
  return out;
}

// CharLowerBuffW changes the buffer in place, letters beyond ASCII included, which is why the name
// goes through UTF-16 and back.
std::string LowerCaseName(const std::string &utf8) {
  // NTFS and FAT compare names without regard to letter case.
  std::wstring wide = Utf8ToWide(utf8);
  if (!wide.empty())
    CharLowerBuffW(&wide[0], (DWORD)wide.size());
  return WideToUtf8(wide);
}

namespace {

std::wstring stdinCopy;

// Registered with atexit. DeleteFileW fails while the image is open without delete sharing, and
// the file then stays for the sweep in StandardInputImage.
void RemoveStdinCopy() {
  if (!stdinCopy.empty())
    DeleteFileW(stdinCopy.c_str());
}

}  // namespace

std::string StandardInputImage(std::string &why) {
  const HANDLE in = GetStdHandle(STD_INPUT_HANDLE);
  if (GetFileType(in) == FILE_TYPE_DISK) {
    wchar_t path[32768];
    // On success n is the length without the terminator; for a path too long it is the size
    // needed, which is 32768 or more. In that case, or on failure with 0, the data is copied like
    // that of a pipe.
    const DWORD n = GetFinalPathNameByHandleW(in, path, 32768, FILE_NAME_NORMALIZED);
    if (n > 0 && n < 32768)
      return WideToUtf8(std::wstring(path, n));
  }
  wchar_t dir[MAX_PATH + 1];
  if (!GetTempPathW(MAX_PATH + 1, dir)) {
    why = "cannot make a copy of standard input in the TEMP folder: " + ErrorText((int)GetLastError());
    return std::string();
  }
  // A copy the image is still open from at exit stays; the next run that
  // reads standard input removes those whose process is gone.
  WIN32_FIND_DATAW found;
  const HANDLE find = FindFirstFileW((std::wstring(dir) + L"dvd-image-stdin-*.tmp").c_str(), &found);
  if (find != INVALID_HANDLE_VALUE) {
    do {
      // The prefix "dvd-image-stdin-" is 16 characters long, so the process id starts there and
      // wcstoul stops at the dot: "dvd-image-stdin-4242.tmp" gives 4242.
      const DWORD pid = (DWORD)std::wcstoul(found.cFileName + 16, nullptr, 10);
      // OpenProcess fails with ERROR_INVALID_PARAMETER when no process has that id. Other errors,
      // such as denied access, can mean that it still runs, so its copy is left alone.
      const HANDLE process = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, pid);
      if (process)
        CloseHandle(process);
      else if (GetLastError() == ERROR_INVALID_PARAMETER)
        DeleteFileW((std::wstring(dir) + found.cFileName).c_str());
    } while (FindNextFileW(find, &found));
    FindClose(find);
  }
  // The name is stored before the file is created, so that RemoveStdinCopy also removes a copy
  // that was broken off halfway.
  stdinCopy = std::wstring(dir) + L"dvd-image-stdin-" + std::to_wstring(GetCurrentProcessId()) + L".tmp";
  std::atexit(RemoveStdinCopy);
  // CREATE_ALWAYS replaces a leftover file of the same name, which can exist because process ids
  // are used again. The sharing mode of 0 keeps others from opening the copy while it is being
  // written.
  const HANDLE out =
      CreateFileW(stdinCopy.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_TEMPORARY, nullptr);
  if (out == INVALID_HANDLE_VALUE) {
    why = "cannot make a copy of standard input in the TEMP folder: " + ErrorText((int)GetLastError());
    return std::string();
  }
  static char buffer[1 << 16];
  DWORD got = 0;
  // When the writer of a pipe closes it, ReadFile fails instead of giving zero bytes, so the loop
  // ends on either.
  while (ReadFile(in, buffer, sizeof buffer, &got, nullptr) && got > 0) {
    DWORD written = 0;
    if (!WriteFile(out, buffer, got, &written, nullptr) || written != got) {
      const DWORD error = GetLastError();
      why = (error == ERROR_DISK_FULL ? "no room in the TEMP folder for a copy of the image on standard input: "
                                      : "cannot copy standard input to the TEMP folder: ") +
            ErrorText((int)error);
      CloseHandle(out);
      return std::string();
    }
  }
  // The handle must be closed before the path is returned, since its sharing mode would refuse the
  // open that follows.
  CloseHandle(out);
  return WideToUtf8(stdinCopy);
}

// Directories are told apart first, because opening one with _wfopen fails with an error that does
// not name the cause. For the rest, opening the file is the test itself, so access rights and
// sharing locks both count.
bool CanReadFile(const std::string &utf8Path, std::string &why) {
  const std::wstring wide = Utf8ToWide(utf8Path);
  const DWORD attributes = GetFileAttributesW(wide.c_str());
  if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY)) {
    why = "is a directory";
    return false;
  }
  FILE *f = _wfopen(wide.c_str(), L"rb");
  if (!f) {
    why = std::strerror(errno);
    return false;
  }
  std::fclose(f);
  return true;
}

// The reparse attribute is tested before the directory one, as a link or junction to a directory
// carries both. hasMode stays false and linkTarget empty here, so a caller must not compare either
// of them.
HostEntry LookAtHostEntry(const std::string &utf8Path) {
  HostEntry out;
  WIN32_FILE_ATTRIBUTE_DATA data;
  if (!GetFileAttributesExW(Utf8ToWide(utf8Path).c_str(), GetFileExInfoStandard, &data))
    return out;
  // A reparse point stands where a link would; its target is not read here.
  out.kind = (data.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) ? HostEntry::Symlink
             : (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)   ? HostEntry::Directory
                                                                    : HostEntry::File;
  // The size comes in two 32-bit halves: a high part of 1 and a low part of 0 make 4294967296
  // bytes. Without the cast the shift would be done in 32 bits.
  out.size = ((uint64_t)data.nFileSizeHigh << 32) | data.nFileSizeLow;
  // FILETIME counts 100 ns from 1601; 11644473600 seconds lie before 1970.
  const uint64_t ticks = ((uint64_t)data.ftLastWriteTime.dwHighDateTime << 32) | data.ftLastWriteTime.dwLowDateTime;
  // Fractions of a second are dropped: 116444736000000000 ticks give 11644473600 seconds, hence 0,
  // the start of 1970. The subtraction is signed, so that earlier times come out negative.
  out.modified = (int64_t)(ticks / 10000000ULL) - 11644473600LL;
  return out;
}
