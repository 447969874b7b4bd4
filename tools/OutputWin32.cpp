// Entries are made by full "\\?\" path under the top directory. CREATE_NEW
// never opens what stands at a path, links included, and a directory that
// is a reparse point (symbolic link, junction) is never entered.
#include <windows.h>

#include <atomic>
#include <cstring>
#include <string>

#include "Output.h"
#include "WideText.h"

namespace {

WriteStatus FromLastError(const char *what) {
  const DWORD code = GetLastError();
  wchar_t *text = nullptr;
  FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                 nullptr, code, 0, (wchar_t *)&text, 0, nullptr);
  std::string why = text ? WideToUtf8(text) : "error " + std::to_string(code);
  if (text)
    LocalFree(text);
  while (!why.empty() && (why.back() == '\n' || why.back() == '\r' || why.back() == '.'))
    why.pop_back();
  const bool fatal = code == ERROR_DISK_FULL || code == ERROR_HANDLE_DISK_FULL || code == ERROR_WRITE_PROTECT;
  return WriteStatus::Of(fatal ? WriteStatus::Fatal : WriteStatus::Failed, std::string(what) + ": " + why);
}

// Lifts the MAX_PATH limit; such paths must be absolute with backslashes.
std::wstring LongForm(std::wstring full) {
  for (wchar_t &c : full)
    if (c == L'/')
      c = L'\\';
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

// Removes a file or a link, never what a link points to.
bool RemoveEntry(const std::wstring &path) {
  const DWORD attributes = GetFileAttributesW(path.c_str());
  if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY))
    return RemoveDirectoryW(path.c_str()) != 0;
  return DeleteFileW(path.c_str()) != 0;
}

FILETIME ToFileTime(const disc::Time &time) {
  const uint64_t ticks = (uint64_t)(time.seconds + 11644473600LL) * 10000000 + time.nanoseconds / 100;
  FILETIME ft;
  ft.dwLowDateTime = (DWORD)ticks;
  ft.dwHighDateTime = (DWORD)(ticks >> 32);
  return ft;
}

bool SetTimes(HANDLE handle, const EntryFacts &facts) {
  if (!facts.modified.valid)
    return true;
  const FILETIME modified = ToFileTime(facts.modified);
  const FILETIME accessed = facts.accessed.valid ? ToFileTime(facts.accessed) : modified;
  return SetFileTime(handle, nullptr, &accessed, &modified) != 0;
}

// The files being written, for an interruption to remove. A slot is
// reserved before its file is made and holds the path once the file is
// there, so that the handler never removes what this run did not make.
// Once an interruption begins, writers stop at their next step and the
// handler waits for them, so that no file is being made as it cleans up.
constexpr int kFree = 0, kReserved = 1, kArmed = 2;
struct TempSlot {
  std::atomic<int> state{kFree};
  std::atomic<bool> parked{false};
  wchar_t path[32768];
};
constexpr int kSlots = 24;  // two for each writer, and spares
TempSlot tempSlots[kSlots];
std::atomic<unsigned> tempCounter{0};
std::atomic<bool> interrupted{false};

[[noreturn]] void Park(int slot) {
  if (slot >= 0)
    tempSlots[slot].parked.store(true);
  for (;;)
    Sleep(INFINITE);  // the interruption ends the process
}

void ParkIfInterrupted(int slot) {
  if (interrupted.load())
    Park(slot);
}

int ReserveSlot() {
  for (int i = 0; i < kSlots; i++) {
    int expected = kFree;
    if (tempSlots[i].state.compare_exchange_strong(expected, kReserved)) {
      if (interrupted.load()) {
        tempSlots[i].state.store(kFree);
        Park(-1);
      }
      return i;
    }
  }
  return -1;
}

// Once the file is made; the slot, or -1 where the path does not fit.
int ArmSlot(int slot, const std::wstring &path) {
  if (slot < 0)
    return slot;
  if (path.size() >= 32768) {
    tempSlots[slot].state.store(kFree);
    return -1;
  }
  std::memcpy(tempSlots[slot].path, path.c_str(), (path.size() + 1) * sizeof(wchar_t));
  tempSlots[slot].state.store(kArmed);
  ParkIfInterrupted(slot);
  return slot;
}

void ReleaseSlot(int slot) {
  if (slot >= 0)
    tempSlots[slot].state.store(kFree);
}

// A failure before the slot's file was made: the slot goes back.
WriteStatus FailReleasing(int slot, const char *what) {
  const WriteStatus s = FromLastError(what);
  ReleaseSlot(slot);
  return s;
}

std::wstring TempName() {
  return L".dvd-image-" + std::to_wstring(GetCurrentProcessId()) + L"-" + std::to_wstring(tempCounter++) + L".part";
}

WriteStatus CheckFree(const std::wstring &path, bool force) {
  const DWORD attributes = GetFileAttributesW(path.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES)
    return WriteStatus::Success();
  if ((attributes & FILE_ATTRIBUTE_DIRECTORY) && !(attributes & FILE_ATTRIBUTE_REPARSE_POINT))
    return WriteStatus::Of(WriteStatus::DirectoryInTheWay, "a directory stands where a file goes");
  if (!force)
    return WriteStatus::Of(WriteStatus::Exists, "exists already");
  return WriteStatus::Success();
}

WriteStatus Rename(const std::wstring &temp, const std::wstring &path, bool force) {
  if (force && GetFileAttributesW(path.c_str()) & FILE_ATTRIBUTE_REPARSE_POINT)
    RemoveEntry(path);
  int slot = -1;
  if (!force) {
    // The name is taken with CREATE_NEW first, which fails on anything
    // standing there, dangling links included; the finished file then
    // replaces that empty stand-in, which an interruption removes.
    HANDLE h = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) {
      if (GetLastError() == ERROR_FILE_EXISTS || GetLastError() == ERROR_ALREADY_EXISTS)
        return WriteStatus::Of(WriteStatus::Exists, "exists already");
      return FromLastError("cannot create");
    }
    CloseHandle(h);
    slot = ArmSlot(ReserveSlot(), path);
  }
  const bool moved = MoveFileExW(temp.c_str(), path.c_str(), MOVEFILE_REPLACE_EXISTING) != 0;
  const WriteStatus s = moved ? WriteStatus::Success() : FromLastError("cannot rename into place");
  if (!moved && !force)
    DeleteFileW(path.c_str());
  ReleaseSlot(slot);
  return s;
}

}  // namespace

void RemoveTemporaries() {
  interrupted.store(true);
  // Writers finish the step they are in, a second at most.
  for (int wait = 0; wait < 200; wait++) {
    bool busy = false;
    for (TempSlot &slot : tempSlots) {
      const int state = slot.state.load();
      busy |= state == kReserved || (state == kArmed && !slot.parked.load());
    }
    if (!busy)
      break;
    Sleep(5);
  }
  for (TempSlot &slot : tempSlots)
    if (slot.state.load() == kArmed)
      DeleteFileW(slot.path);
}

OutFile::~OutFile() { Discard(); }

void OutFile::Discard() {
  if (handle_) {
    CloseHandle(handle_);
    handle_ = nullptr;
  }
  if (!tempPath_.empty()) {
    DeleteFileW(tempPath_.c_str());
    tempPath_.clear();
  }
  ReleaseSlot(slot_);
  slot_ = -1;
  ParkIfInterrupted(-1);
}

WriteStatus OutFile::Write(const char *data, size_t size) {
  while (size > 0) {
    ParkIfInterrupted(slot_);
    const DWORD want = size > (1u << 30) ? (1u << 30) : (DWORD)size;
    DWORD done = 0;
    if (!::WriteFile(handle_, data, want, &done, nullptr))
      return FromLastError("cannot write");
    data += done;
    size -= done;
  }
  return WriteStatus::Success();
}

int64_t OutFile::SendFrom(const disc::Disc &, uint64_t, uint64_t) { return -1; }

WriteStatus OutFile::Finish(const EntryFacts &facts) {
  if (!SetTimes(handle_, facts))
    return FromLastError("cannot set the date");
  HANDLE h = handle_;
  handle_ = nullptr;
  if (!CloseHandle(h))
    return FromLastError("cannot write");
  const WriteStatus s = Rename(tempPath_, dir_->path_ + L"\\" + Utf8ToWide(*name_), force_);
  if (s.ok())
    tempPath_.clear();
  Discard();
  return s;
}

OutDir::~OutDir() {
  if (!facts_.modified.valid)
    return;
  HANDLE h = CreateFileW(path_.c_str(), FILE_WRITE_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                         nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
  if (h != INVALID_HANDLE_VALUE) {
    SetTimes(h, facts_);
    CloseHandle(h);
  }
}

WriteStatus OutDir::OpenTop(const std::string &path, bool create, std::shared_ptr<OutDir> &out) {
  std::wstring full = LongForm(FullPath(Utf8ToWide(path.empty() ? "." : path)));
  while (full.size() > 7 && full.back() == L'\\')  // keep "\\?\C:\"
    full.pop_back();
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
    SetLastError(ERROR_DIRECTORY);
    return FromLastError("cannot open the directory");
  }
  out.reset(new OutDir());
  out->path_ = full;
  return WriteStatus::Success();
}

WriteStatus OutDir::MakeSubdir(const std::string &name, bool force, const EntryFacts &facts,
                               std::shared_ptr<OutDir> &out) {
  const std::wstring path = path_ + L"\\" + Utf8ToWide(name);
  bool made = true;
  if (!CreateDirectoryW(path.c_str(), nullptr)) {
    made = false;
    if (GetLastError() != ERROR_ALREADY_EXISTS)
      return FromLastError("cannot make the directory");
    if (!IsRealDirectory(path)) {
      if (!force)
        return WriteStatus::Of(WriteStatus::Exists,
                               "something other than a directory stands there (--force replaces it)");
      if (!RemoveEntry(path))
        return FromLastError("cannot remove what stands there");
      if (!CreateDirectoryW(path.c_str(), nullptr))
        return FromLastError("cannot make the directory");
    }
  }
  out.reset(new OutDir());
  out->path_ = path;
  out->existed_ = !made;
  out->facts_ = facts;
  out->parent_ = shared_from_this();
  return WriteStatus::Success();
}

WriteStatus OutDir::Enter() {
  parent_.reset();
  return WriteStatus::Success();
}

WriteStatus OutDir::OpenNewFile(const std::string &name, bool force, bool, const EntryFacts &, OutFile &out) {
  // Windows has no files without a name, so every file is written under a
  // temporary and renamed once whole, after a look.
  const std::wstring path = path_ + L"\\" + Utf8ToWide(name);
  const WriteStatus free = CheckFree(path, force);
  if (!free.ok())
    return free;
  const std::wstring made = path_ + L"\\" + TempName();
  const int slot = ReserveSlot();
  HANDLE h = CreateFileW(made.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE)
    return FailReleasing(slot, "cannot create");
  out.dir_ = this;
  out.handle_ = h;
  out.name_ = &name;
  out.tempPath_ = made;
  out.force_ = force;
  out.slot_ = ArmSlot(slot, made);
  return WriteStatus::Success();
}

WriteStatus OutDir::MakeSymlink(const std::string &, const std::string &, bool, const EntryFacts &) {
  return WriteStatus::Of(WriteStatus::Failed, "symbolic links are not made on Windows");
}

WriteStatus OutDir::MakeHardLink(OutDir &from, const std::string &fromName, const std::string &name, bool force) {
  const std::wstring path = path_ + L"\\" + Utf8ToWide(name);
  const WriteStatus free = CheckFree(path, force);
  if (!free.ok())
    return free;
  const std::wstring temp = path_ + L"\\" + TempName();
  const int slot = ReserveSlot();
  if (!CreateHardLinkW(temp.c_str(), (from.path_ + L"\\" + Utf8ToWide(fromName)).c_str(), nullptr))
    return FailReleasing(slot, "cannot make the hard link");
  // Armed until the temporary is renamed or gone, so an interruption
  // removes it.
  const int armed = ArmSlot(slot, temp);
  const WriteStatus s = Rename(temp, path, force);
  if (!s.ok())
    DeleteFileW(temp.c_str());
  ReleaseSlot(armed);
  ParkIfInterrupted(-1);
  return s;
}

unsigned OutDir::RemoveLeftovers() {
  if (!existed_)
    return 0;
  WIN32_FIND_DATAW found;
  HANDLE find = FindFirstFileW((path_ + L"\\.dvd-image-*.part").c_str(), &found);
  if (find == INVALID_HANDLE_VALUE)
    return 0;
  unsigned removed = 0;
  do {
    unsigned long pid = 0;
    if (!IsTemporaryName(WideToUtf8(found.cFileName), pid) || pid == GetCurrentProcessId())
      continue;
    // A process that is gone cannot be opened at all.
    HANDLE process = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, (DWORD)pid);
    if (process) {
      CloseHandle(process);
      continue;
    }
    if (GetLastError() == ERROR_INVALID_PARAMETER && DeleteFileW((path_ + L"\\" + found.cFileName).c_str()))
      removed++;
  } while (FindNextFileW(find, &found));
  FindClose(find);
  return removed;
}

WriteStatus OutDir::MakeNode(const std::string &, disc::EntryKind, uint64_t, bool, const EntryFacts &, bool *) {
  return WriteStatus::Of(WriteStatus::Failed, "FIFOs and device files are not made on Windows");
}

WriteStatus WriteFileAtPath(const std::string &path, const char *data, size_t size, bool force) {
  const std::wstring full = LongForm(FullPath(Utf8ToWide(path)));
  const size_t sep = full.rfind(L'\\');
  std::shared_ptr<OutDir> dir;
  WriteStatus s = OutDir::OpenTop(WideToUtf8(full.substr(0, sep)), false, dir);
  if (!s.ok())
    return s;
  return dir->WriteWholeFile(WideToUtf8(full.substr(sep + 1)), data, size, force, EntryFacts());
}
