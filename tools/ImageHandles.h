// Owning wrappers around the library's image, directory and file handles,
// closed in the order the library needs (files and directories before the
// image they belong to: declare the Image first).
#pragma once

#include <memory>
#include <string>

#include "FileSystemKind.h"
#include "dvd_image.h"

struct ChildInfo {
  std::string name;  // as listed, in the ANSI code page
  bool isDir = false;
  bool hidden = false;
};

struct FileCloser {
  void operator()(dvd_file_t *file) const { dvd_image_CloseFile(file); }
};
struct DirCloser {
  void operator()(dvd_dir_t *dir) const { dvd_image_CloseDir(dir); }
};

class File {
 public:
  File() = default;
  explicit File(dvd_file_t *handle) : handle_(handle) {}

  explicit operator bool() const { return handle_ != nullptr; }
  long long Size() const { return dvd_image_GetFileSize(handle_.get()); }
  FILETIME Date() const { return dvd_image_GetFileDate(handle_.get()); }
  int Read(void *buffer, int size) const { return dvd_image_ReadFile(handle_.get(), buffer, size); }

 private:
  std::unique_ptr<dvd_file_t, FileCloser> handle_;
};

class Dir {
 public:
  Dir() = default;
  explicit Dir(dvd_dir_t *handle) : handle_(handle) {}

  explicit operator bool() const { return handle_ != nullptr; }
  // 0 for a failed count, so that a walk simply finds nothing.
  int ChildCount() const;
  bool Child(int index, ChildInfo &out) const;
  FILETIME Date() const { return dvd_image_GetDirDate(handle_.get()); }
  // Names as the library's lookup wants them (Image::LookupName).
  Dir OpenDir(const std::string &name) const { return Dir(dvd_image_OpenDir(handle_.get(), name.c_str())); }
  File OpenFile(const std::string &name) const { return File(dvd_image_OpenFile(handle_.get(), name.c_str())); }

 private:
  std::unique_ptr<dvd_dir_t, DirCloser> handle_;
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
