// Writing into a directory on the host without ever leaving it: entries are
// made by name inside an open directory, never through a link that stands
// there already; no partial file is left under a real name (a file that
// replaces one, or a large one, is written under a temporary name and
// renamed when complete; a small new one, where the system allows, is made
// without a name and linked in once whole); nothing is replaced unless
// forced.
#pragma once

#include <memory>
#include <set>
#include <string>
#include <string_view>

#include "WrittenNames.h"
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
  // A mode the image records is given exactly; one it does not (mode then
  // holds Permissions.h's) loses what the umask takes.
  bool hasMode = false;
  uint32_t mode = 0666;  // permission bits; setuid, setgid and sticky only where kept
  bool hasOwner = false;  // the owner and group to give, where kept
  uint32_t uid = 0, gid = 0;

  // special: setuid, setgid and sticky kept; owners: the owner and group.
  static EntryFacts Of(const disc::Entry &entry, bool special = false, bool owners = false);
};

class OutFile {
 public:
  OutFile() = default;
  OutFile(const OutFile &) = delete;
  OutFile &operator=(const OutFile &) = delete;
  // Removes the temporary file unless Finish put it in place.
  ~OutFile();

  WriteStatus Write(const char *data, size_t size);
  // Has the system write up to count bytes of the image from at into the
  // file itself, so that they never pass through the process. The bytes
  // written: fewer, or 0, where the image or the file stopped it (Write
  // then takes the rest and says why); -1 where the system cannot send
  // into this file at all.
  int64_t SendFrom(const disc::Disc &disc, uint64_t at, uint64_t count);
  // Sets mode and times, closes, and puts the file under its real name.
  WriteStatus Finish(const EntryFacts &facts);
  // The same under another name in its directory, which nothing standing
  // there may have (a file cut short is kept as "NAME.partial").
  WriteStatus FinishAs(const EntryFacts &facts, const std::string &name) {
    name_ = &name;
    force_ = false;
    return Finish(facts);
  }

 private:
  friend class OutDir;
  friend WriteStatus WriteFileAtPath(const std::string &, const char *, size_t, bool);
  void Discard();
  class OutDir *dir_ = nullptr;
  const std::string *name_ = nullptr;  // the real name, the caller's: it outlives the file
  bool force_ = false;
  int slot_ = -1;     // in the table of unfinished files an interruption removes
#ifdef _WIN32
  void *handle_ = nullptr;  // HANDLE
  std::wstring tempPath_;  // the temporary Discard removes
#else
  int fd_ = -1;
  std::string tempName_;  // the temporary Discard removes
#endif
  bool direct_ = false;  // made without a name, named once whole
};

// A directory being filled. Shared by the jobs that write into it and by
// its subdirectories until they are entered; the last owner to let go sets
// its mode and date, after everything inside it is made.
class OutDir : public std::enable_shared_from_this<OutDir> {
 public:
  OutDir(const OutDir &) = delete;
  OutDir &operator=(const OutDir &) = delete;
  ~OutDir();

  // The directory the user named (UTF-8); made, with its parents, when
  // missing and create is set. It may itself be reached through links.
  static WriteStatus OpenTop(const std::string &path, bool create, std::shared_ptr<OutDir> &out);

  // name is one safe UTF-8 name. An existing directory is used as it is;
  // anything else standing there is an Exists failure unless force removes
  // it first. The new directory takes facts once its last owner lets go,
  // and must be entered before anything is written into it.
  WriteStatus MakeSubdir(const std::string &name, bool force, const EntryFacts &facts, std::shared_ptr<OutDir> &out);
  // Opens a directory from MakeSubdir, on the thread about to fill it.
  WriteStatus Enter();
  // direct: where the target allows, a new file is made without a name
  // and linked in once whole, which saves the temporary's rename (with
  // force a temporary replaces what stands there, as always); elsewhere it
  // goes through a temporary. The mode is given at creation. name stays
  // the caller's and must outlive out.
  WriteStatus OpenNewFile(const std::string &name, bool force, bool direct, const EntryFacts &facts, OutFile &out);
  // Create (through a temporary), write and finish; safe to call from
  // several threads at once.
  WriteStatus WriteWholeFile(const std::string &name, const char *data, size_t size, bool force,
                             const EntryFacts &facts);
  WriteStatus MakeSymlink(const std::string &name, const std::string &target, bool force, const EntryFacts &facts);
  // A FIFO or a device file (device: major << 32 | minor). *needsRoot is
  // set where only a privileged process may make it.
  WriteStatus MakeNode(const std::string &name, disc::EntryKind kind, uint64_t device, bool force,
                       const EntryFacts &facts, bool *needsRoot);
  // A second name for a file made earlier in this run.
  WriteStatus MakeHardLink(OutDir &from, const std::string &fromName, const std::string &name, bool force);

  // Removes the temporaries a killed run left here (".dvd-image-PID-N.part"
  // whose process is gone) where the directory stood before this run; how
  // many.
  unsigned RemoveLeftovers();

  // The names this run took in it. Not thread-safe: one thread names a
  // directory's entries.
  NameClaims &Claims() { return claims_; }

 private:
  friend class OutFile;
  OutDir() = default;
  EntryFacts facts_;
  NameClaims claims_;
#ifdef _WIN32
  std::wstring path_;  // "\\?\" form, no trailing separator
  bool existed_ = true;  // stood before this run
  std::shared_ptr<OutDir> parent_;  // until entered
#else
  // A thread's descriptor of this directory (each writer has a table of
  // its own): the top's, opened before the writers start, or one opened
  // by path from the top and kept in the thread's few last used. -1 with
  // errno set when it cannot be opened.
  int Fd();
  // The descriptor the interruption table's paths start from.
  int TopFd() const;
  int fd_ = -1;                  // the top's only
  std::shared_ptr<OutDir> top_;  // below the top: the top, which holds the descriptor paths start from
  std::string path_;             // below the top: from the top, "/"-joined
  uint64_t serial_ = 0;          // names this directory in the threads' descriptor caches
  // Made by this run: nothing stood in it before, so a name it hands out
  // needs no look before the file is written.
  bool fresh_ = false;
  uint32_t createdMode_ = 0;  // what mkdir gave it, when fresh
#endif
};

// Writes a new file at a path the user named (UTF-8), through OutDir's rules
// in the directory that holds it.
WriteStatus WriteFileAtPath(const std::string &path, const char *data, size_t size, bool force);

// Whether a name is one of the temporaries extract writes under, and the
// process that made it.
bool IsTemporaryName(std::string_view name, unsigned long &pid);

// Removes every temporary file still being written; for interruptions, so
// it makes only async-signal-safe calls.
void RemoveTemporaries();

