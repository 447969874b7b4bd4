// Writing into a directory on the host without ever leaving it: entries are
// made by name inside an open directory, never through a link that stands
// there already; each file is written under a temporary name beside its
// own and renamed when complete, so that an interrupted run leaves no
// partial file under a real name; nothing is replaced unless forced.
#pragma once

#include <atomic>
#include <memory>
#include <set>
#include <string>

#include "disc/DiscView.h"

struct WriteStatus {
  enum Kind {
    Ok,
    Exists,             // a file stands there and is kept
    DirectoryInTheWay,  // a directory stands where a file goes
    Failed,             // this entry only
    Fatal,              // the target can take nothing more: full, over quota, read-only
  } kind = Ok;
  std::string why;  // for all but Ok

  bool ok() const { return kind == Ok; }
  static WriteStatus Success() { return WriteStatus(); }
  static WriteStatus Of(Kind kind, const std::string &why) { return WriteStatus{kind, why}; }
};

// What an extracted entry keeps of its image entry.
struct EntryFacts {
  disc::Time modified, accessed;
  bool hasMode = false;
  uint32_t mode = 0;  // permission bits only; setuid, setgid and sticky are dropped

  static EntryFacts Of(const disc::Entry &entry);
};

class OutFile {
 public:
  OutFile() = default;
  OutFile(const OutFile &) = delete;
  OutFile &operator=(const OutFile &) = delete;
  // Removes the temporary file unless Finish put it in place.
  ~OutFile();

  WriteStatus Write(const char *data, size_t size);
  // Sets mode and times, closes, and renames the file to its real name.
  WriteStatus Finish(const EntryFacts &facts);

 private:
  friend class OutDir;
  friend WriteStatus WriteFileAtPath(const std::string &, const char *, size_t, bool);
  void Discard();
  class OutDir *dir_ = nullptr;
  std::string name_;  // the real name
  bool force_ = false;
  int slot_ = -1;     // in the table of temporaries an interruption removes
#ifdef _WIN32
  void *handle_ = nullptr;  // HANDLE
  std::wstring tempPath_;
#else
  int fd_ = -1;
  std::string tempName_;
#endif
};

// A directory being filled. Shared by the jobs that write into it; the last
// owner to let go sets its mode and date, after everything inside it is
// written.
class OutDir {
 public:
  OutDir(const OutDir &) = delete;
  OutDir &operator=(const OutDir &) = delete;
  ~OutDir();

  // The directory the user named (UTF-8); made, with its parents, when
  // missing and create is set. It may itself be reached through links.
  static WriteStatus OpenTop(const std::string &path, bool create, std::shared_ptr<OutDir> &out);

  // name is one safe UTF-8 name. An existing directory is entered; anything
  // else standing there is an Exists failure unless force removes it first.
  WriteStatus MakeSubdir(const std::string &name, bool force, std::shared_ptr<OutDir> &out);
  WriteStatus OpenNewFile(const std::string &name, bool force, OutFile &out);
  // Create, write and finish; safe to call from several threads at once.
  WriteStatus WriteWholeFile(const std::string &name, const char *data, size_t size, bool force,
                             const EntryFacts &facts);
  WriteStatus MakeSymlink(const std::string &name, const std::string &target, bool force, const EntryFacts &facts);
  // A second name for a file made earlier in this run.
  WriteStatus MakeHardLink(OutDir &from, const std::string &fromName, const std::string &name, bool force);

  // The mode and date the directory takes once the last owner lets go.
  void SetFacts(const EntryFacts &facts) { facts_ = facts; }

  // How many exist; each may hold a descriptor open.
  static unsigned Live() { return live_; }

  // Reserves a name for this run: Taken when an earlier entry took it,
  // TakenIgnoringCase when one took it in other letters where the system
  // does not tell them apart (Windows). Not thread-safe: the walking thread
  // only.
  enum class Claim { Free, Taken, TakenIgnoringCase };
  Claim ClaimName(const std::string &name);

 private:
  friend class OutFile;
  OutDir() { live_++; }
  // Rename a finished temporary to its real name.
  WriteStatus PutInPlace(OutFile &file);
  static std::atomic<unsigned> live_;
  EntryFacts facts_;
  std::set<std::string> claimed_;
  std::set<std::string> claimedFolded_;  // Windows: lower case
#ifdef _WIN32
  std::wstring path_;  // "\\?\" form, no trailing separator
#else
  int fd_ = -1;
  // Made by this run: nothing stood in it before, so a name it hands out
  // needs no look before the file is written.
  bool fresh_ = false;
#endif
};

// Writes a new file at a path the user named (UTF-8), through OutDir's rules
// in the directory that holds it.
WriteStatus WriteFileAtPath(const std::string &path, const char *data, size_t size, bool force);

// Removes every temporary file still being written; for interruptions, so
// it makes only async-signal-safe calls.
void RemoveTemporaries();

