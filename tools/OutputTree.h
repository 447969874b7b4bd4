// Writing into a directory on the host without ever leaving it: entries are
// created by name inside an open directory, never through a symbolic link
// that stands there already, and nothing is replaced unless forced.
#pragma once

#include <atomic>
#include <memory>
#include <set>
#include <string>

#include "dvd_image.h"

struct WriteStatus {
  enum Kind { Ok, Exists, Failed } kind = Ok;
  std::string why;  // for Exists and Failed

  bool ok() const { return kind == Ok; }
  static WriteStatus Success() { return WriteStatus(); }
  static WriteStatus Existing(const char *why) { return WriteStatus{Exists, why}; }
  static WriteStatus Failure(const std::string &why) { return WriteStatus{Failed, why}; }
};

class OutFile {
 public:
  OutFile() = default;
  OutFile(const OutFile &) = delete;
  OutFile &operator=(const OutFile &) = delete;
  ~OutFile();

  WriteStatus Write(const char *data, size_t size);
  // Sets the modification time (unless date is all zero) and closes.
  WriteStatus Finish(const FILETIME &date);

 private:
  friend class OutDir;
  friend WriteStatus WriteFileAtPath(const std::string &path, const char *data, size_t size, bool force);
#ifdef _WIN32
  void *handle_ = nullptr;  // HANDLE
#else
  int fd_ = -1;
#endif
};

// A directory being filled. Shared by the jobs that write into it; the last
// owner to let go sets its date, after everything inside it is written.
class OutDir {
 public:
  OutDir(const OutDir &) = delete;
  OutDir &operator=(const OutDir &) = delete;
  ~OutDir();

  // The directory the user named (UTF-8); made, with its parents, when
  // missing and create is set. It may itself be reached through links.
  static WriteStatus OpenTop(const std::string &path, bool create, std::shared_ptr<OutDir> &out);

  // name is one safe name in the ANSI code page. An existing directory is
  // entered; anything else standing there is an Exists failure unless force
  // removes it first.
  WriteStatus MakeSubdir(const std::string &name, bool force, std::shared_ptr<OutDir> &out);
  WriteStatus OpenNewFile(const std::string &name, bool force, OutFile &out);
  // Create, write and finish; safe to call from several threads at once.
  WriteStatus WriteWholeFile(const std::string &name, const char *data, size_t size, bool force, const FILETIME &date);

  // The date the directory takes once the last owner lets go.
  void SetDate(const FILETIME &date) { date_ = date; }

  // How many exist; each may hold a descriptor open.
  static unsigned Live() { return live_; }

  // Reserves a name for this run; false when an earlier entry took it (on
  // Windows, letter case aside). Not thread-safe: the walking thread only.
  bool Claim(const std::string &name);

 private:
  OutDir() { live_++; }
  static std::atomic<unsigned> live_;
  FILETIME date_{0, 0};
  std::set<std::string> claimed_;
#ifdef _WIN32
  std::wstring path_;  // "\\?\" form, no trailing separator
#else
  int fd_ = -1;
#endif
};

// Writes a new file at a path the user named (UTF-8), through OutDir's rules
// in the directory that holds it.
WriteStatus WriteFileAtPath(const std::string &path, const char *data, size_t size, bool force);
