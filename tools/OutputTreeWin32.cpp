// Entries are made by full "\\?\" path under the top directory. CREATE_NEW
// never opens what stands at a path, links included, and a directory that
// is a reparse point (symbolic link, junction) is never entered.
#include <windows.h>

#include <string>

#include "DateFormat.h"
#include "OutputTree.h"
#include "TextCodec.h"

namespace {

// Must be called straight after the failed call, since the error code is read first and later
// system calls may overwrite it. When the system has no text for the code, the message falls back
// to the number, such as "error 5".
WriteStatus FromLastError(const char *what) {
  const DWORD code = GetLastError();
  wchar_t *text = nullptr;
  FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                 nullptr, code, 0, (wchar_t *)&text, 0, nullptr);
  std::string why = text ? WideToUtf8(text) : "error " + std::to_string(code);
  if (text)
    LocalFree(text);
  // System messages end in a full stop and a line break, which would split the one-line message.
  while (!why.empty() && (why.back() == '\n' || why.back() == '\r' || why.back() == '.'))
    why.pop_back();
  return WriteStatus::Failure(std::string(what) + ": " + why);
}

// Lifts the MAX_PATH limit; such paths must be absolute with backslashes.
std::wstring LongForm(std::wstring full) {
  // The "\\?\" prefix turns off the system's own path clean-up, so a forward slash would no longer
  // count as a separator.
  for (wchar_t &c : full)
    if (c == L'/')
      c = L'\\';
  // Tested before the network case, because a prefixed path also starts with two backslashes.
  // "\\server\share\a" becomes "\\?\UNC\server\share\a".
  if (full.compare(0, 4, L"\\\\?\\") == 0)
    return full;
  if (full.compare(0, 2, L"\\\\") == 0)
    return L"\\\\?\\UNC\\" + full.substr(2);
  return L"\\\\?\\" + full;
}

std::wstring FullPath(const std::wstring &path) {
  const DWORD n = GetFullPathNameW(path.c_str(), 0, nullptr, nullptr);
  if (n == 0)
    return path;
  // The first call counts the terminating null and the second does not: for "C:\a" n is 5 and m is
  // 4, so the resize drops the null.
  std::wstring full(n, L'\0');
  const DWORD m = GetFullPathNameW(path.c_str(), n, &full[0], nullptr);
  full.resize(m);
  return full;
}

bool IsRealDirectory(const std::wstring &path) {
  const DWORD attributes = GetFileAttributesW(path.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) &&
         !(attributes & FILE_ATTRIBUTE_REPARSE_POINT);
}

// Removes a file, a link or an empty link target's entry, never what a link
// points to.
bool RemoveEntry(const std::wstring &path) {
  const DWORD attributes = GetFileAttributesW(path.c_str());
  // A link to a directory needs RemoveDirectoryW, which takes away only the link. It fails on a
  // directory that still has entries, so forcing never clears out a tree.
  if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY))
    return RemoveDirectoryW(path.c_str()) != 0;
  return DeleteFileW(path.c_str()) != 0;
}

bool SetWriteTime(HANDLE handle, const FILETIME &date) {
  return !HasDate(date) || SetFileTime(handle, nullptr, nullptr, &date) != 0;
}

// Sets handle only on success. After a removal it tries CREATE_NEW just once more, so anything
// that appears in between gives an error and is not opened.
WriteStatus CreateNewAt(const std::wstring &path, bool force, void *&handle) {
  auto create = [&] {
    return CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
  };
  HANDLE h = create();
  if (h == INVALID_HANDLE_VALUE && (GetLastError() == ERROR_FILE_EXISTS || GetLastError() == ERROR_ALREADY_EXISTS)) {
    if (!force)
      return WriteStatus::Existing("exists already (--force replaces it)");
    if (!RemoveEntry(path))
      return FromLastError("cannot remove what stands there");
    h = create();
  }
  if (h == INVALID_HANDLE_VALUE)
    return FromLastError("cannot create");
  handle = h;
  return WriteStatus::Success();
}

}  // namespace

OutFile::~OutFile() {
  if (handle_)
    CloseHandle(handle_);
}

WriteStatus OutFile::Write(const char *data, size_t size) {
  while (size > 0) {
    // WriteFile takes a 32-bit count, so large data goes in pieces of at most 1 GiB; the loop then
    // advances by what was really written.
    const DWORD want = size > (1u << 30) ? (1u << 30) : (DWORD)size;
    DWORD done = 0;
    if (!::WriteFile(handle_, data, want, &done, nullptr))
      return FromLastError("cannot write");
    data += done;
    size -= done;
  }
  return WriteStatus::Success();
}

WriteStatus OutFile::Finish(const FILETIME &date) {
  // The date goes on after the last write, which would otherwise move it. Its error is read before
  // CloseHandle can replace it, and handle_ is cleared so that the destructor does not close it
  // again.
  const bool dated = SetWriteTime(handle_, date);
  WriteStatus s = dated ? WriteStatus::Success() : FromLastError("cannot set the date");
  HANDLE h = handle_;
  handle_ = nullptr;
  if (!CloseHandle(h) && s.ok())
    s = FromLastError("cannot write");
  return s;
}

OutDir::~OutDir() {
  // Comes before the early return, so that undated directories are counted too.
  live_--;
  if (!HasDate(date_))
    return;
  // Making entries changes a directory's write time, so the date is set when the last owner lets
  // go. Backup semantics are required to open a directory at all, and the reparse flag keeps a
  // link's target untouched.
  HANDLE h = CreateFileW(path_.c_str(), FILE_WRITE_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                         nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
  if (h != INVALID_HANDLE_VALUE) {
    SetWriteTime(h, date_);
    CloseHandle(h);
  }
}

WriteStatus OutDir::OpenTop(const std::string &path, bool create, std::shared_ptr<OutDir> &out) {
  std::wstring full = LongForm(FullPath(Utf8ToWide(path.empty() ? "." : path)));
  while (full.size() > 7 && full.back() == L'\\')  // keep "\\?\C:\"
    full.pop_back();
  // Results are ignored because levels that exist already fail here; the attribute check below
  // decides. For "\\?\C:\a\b" the search from index 7 first finds index 8 and makes "\\?\C:\a".
  if (create) {
    // "\\?\C:\a\b": make every level below the drive.
    for (size_t sep = full.find(L'\\', 7); sep != std::wstring::npos; sep = full.find(L'\\', sep + 1))
      CreateDirectoryW(full.substr(0, sep).c_str(), nullptr);
    CreateDirectoryW(full.c_str(), nullptr);
  }
  const DWORD attributes = GetFileAttributesW(full.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES)
    return FromLastError("cannot open the directory");
  if (!(attributes & FILE_ATTRIBUTE_DIRECTORY)) {
    // The attribute call succeeded and left no error of its own, so one is set for FromLastError
    // to report.
    SetLastError(ERROR_DIRECTORY);
    return FromLastError("cannot open the directory");
  }
  out.reset(new OutDir());
  out->path_ = full;
  return WriteStatus::Success();
}

// A real directory already there is reused, even without force. The name is joined as it stands,
// so it must already be a single path component.
WriteStatus OutDir::MakeSubdir(const std::string &name, bool force, std::shared_ptr<OutDir> &out) {
  const std::wstring path = path_ + L"\\" + AnsiToWide(name);
  if (!CreateDirectoryW(path.c_str(), nullptr)) {
    if (GetLastError() != ERROR_ALREADY_EXISTS)
      return FromLastError("cannot make the directory");
    // A link to a directory fails this test, which keeps later entries from landing outside the
    // tree.
    if (!IsRealDirectory(path)) {
      if (!force)
        return WriteStatus::Existing("something other than a directory stands there (--force replaces it)");
      if (!RemoveEntry(path))
        return FromLastError("cannot remove what stands there");
      if (!CreateDirectoryW(path.c_str(), nullptr))
        return FromLastError("cannot make the directory");
    }
  }
  out.reset(new OutDir());
  out->path_ = path;
  return WriteStatus::Success();
}

WriteStatus OutDir::OpenNewFile(const std::string &name, bool force, OutFile &out) {
  return CreateNewAt(path_ + L"\\" + AnsiToWide(name), force, out.handle_);
}

WriteStatus WriteFileAtPath(const std::string &path, const char *data, size_t size, bool force) {
  OutFile file;
  WriteStatus s = CreateNewAt(LongForm(FullPath(Utf8ToWide(path))), force, file.handle_);
  if (s.ok())
    s = file.Write(data, size);
  // Finish runs only after a complete write and reports a failed close; on other paths the
  // destructor closes the handle silently.
  if (s.ok())
    s = file.Finish(FILETIME{0, 0});
  return s;
}
