#include "ImageHandles.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include <sys/stat.h>

#ifdef _WIN32
#include "TextCodec.h"
#endif

namespace {

// Large enough for any name a directory record or file identifier can
// carry after conversion; one byte stays zero as the terminator.
constexpr int kNameBuffer = 4096;

// Tells a missing or unreadable file from one the library refuses, which
// the library itself answers both with null.
bool CheckReadable(const std::string &path, std::string &why) {
#ifdef _WIN32
  struct _stat64 st;
  const int r = _wstat64(Utf8ToWide(path).c_str(), &st);
#else
  struct stat st;
  const int r = stat(path.c_str(), &st);
#endif
  if (r != 0) {
    why = std::strerror(errno);
    return false;
  }
  if ((st.st_mode & S_IFMT) == S_IFDIR) {
    why = "is a directory";
    return false;
  }
#ifdef _WIN32
  FILE *f = _wfopen(Utf8ToWide(path).c_str(), L"rb");
#else
  FILE *f = std::fopen(path.c_str(), "rb");
#endif
  if (!f) {
    why = std::strerror(errno);
    return false;
  }
  std::fclose(f);
  return true;
}

}  // namespace

int Dir::ChildCount() const {
  const int n = dvd_image_GetDirChildCount(handle_.get());
  return n > 0 ? n : 0;
}

bool Dir::Child(int index, ChildInfo &out) const {
  // Some readers write the name without a terminator.
  char name[kNameBuffer] = {};
  int kind = 0;
  int hidden = 0;
  if (!dvd_image_GetChild(handle_.get(), index, name, kNameBuffer - 1, &kind, &hidden))
    return false;
  out.name.assign(name, strnlen(name, kNameBuffer - 1));
  out.isDir = kind == 1;
  out.hidden = hidden != 0;
  return true;
}

Image::~Image() {
  if (handle_)
    dvd_image_Close(handle_);
}

OpenStatus Image::Open(const std::string &path, std::string &why) {
  if (!CheckReadable(path, why))
    return OpenStatus::Unreadable;
  handle_ = dvd_image_OpenA(path.c_str());
  if (!handle_) {
    why = "not a UDF or ISO 9660 disc image";
    return OpenStatus::NotAnImage;
  }
  kind_ = DetectFileSystem(handle_);
  return OpenStatus::Ok;
}

std::string Image::LookupName(const std::string &listed) const {
  if (kind_ != FileSystemKind::Udf)
    return listed;
  for (char c : listed)
    if (c != ' ' && c != '\n' && c != '\t')
      return listed;
  return "[]";
}
