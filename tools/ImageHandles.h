// Owning wrappers around the library's image, directory and file handles,
// closed in the order the library needs (files and directories before the
// image they belong to: declare the Image first).
#pragma once

#include <string>

#include "FileSystemKind.h"
#include "dvd_image.h"

struct ChildInfo {
  std::string name;  // as listed, in the ANSI code page
  bool isDir = false;
  bool hidden = false;
};

class File {
 public:
  File() = default;
  explicit File(dvd_file_t *handle) : handle_(handle) {}
  File(File &&other) noexcept : handle_(other.handle_) { other.handle_ = nullptr; }
  File &operator=(File &&other) noexcept;
  File(const File &) = delete;
  File &operator=(const File &) = delete;
  ~File();

  explicit operator bool() const { return handle_ != nullptr; }
  long long Size() const { return dvd_image_GetFileSize(handle_); }
  FILETIME Date() const { return dvd_image_GetFileDate(handle_); }
  int Read(void *buffer, int size) const { return dvd_image_ReadFile(handle_, buffer, size); }

 private:
  dvd_file_t *handle_ = nullptr;
};

class Dir {
 public:
  Dir() = default;
  explicit Dir(dvd_dir_t *handle) : handle_(handle) {}
  Dir(Dir &&other) noexcept : handle_(other.handle_) { other.handle_ = nullptr; }
  Dir &operator=(Dir &&other) noexcept;
  Dir(const Dir &) = delete;
  Dir &operator=(const Dir &) = delete;
  ~Dir();

  explicit operator bool() const { return handle_ != nullptr; }
  // 0 for a failed count, so that a walk simply finds nothing.
  int ChildCount() const;
  bool Child(int index, ChildInfo &out) const;
  FILETIME Date() const { return dvd_image_GetDirDate(handle_); }
  // Names as the library's lookup wants them (Image::LookupName).
  Dir OpenDir(const std::string &name) const { return Dir(dvd_image_OpenDir(handle_, name.c_str())); }
  File OpenFile(const std::string &name) const { return File(dvd_image_OpenFile(handle_, name.c_str())); }

 private:
  dvd_dir_t *handle_ = nullptr;
};

enum class OpenStatus { Ok, Unreadable, NotAnImage };

class Image {
 public:
  Image() = default;
  Image(const Image &) = delete;
  Image &operator=(const Image &) = delete;
  ~Image();

  // path is UTF-8. On failure, why holds the reason for a message.
  OpenStatus Open(const std::string &path, std::string &why);
  dvd_image_t *Handle() const { return handle_; }
  FileSystemKind Kind() const { return kind_; }
  Dir Root() const { return Dir(dvd_image_GetRootDir(handle_)); }
  // The name under which the library finds a listed child: UDF files an
  // entry whose name is empty or blank under "[]".
  std::string LookupName(const std::string &listed) const;

 private:
  dvd_image_t *handle_ = nullptr;
  FileSystemKind kind_ = FileSystemKind::Iso9660;
};
