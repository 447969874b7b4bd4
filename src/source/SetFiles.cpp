/*
 * Turns the names a control file gives into paths on disk and lists each path once in a
 * DiscLayout. Add and AddSibling look a name up through the virtual Find, AddSelf takes the
 * control file from Self, and all three hand path and size to Keep for the index. Sizes stay in
 * this object, parallel to layout->files, so one object must serve one layout throughout.
 */
#include "SetFiles.h"

#include <filesystem>
#include <system_error>

#include "ContainerText.h"

namespace source {

namespace fs = std::filesystem;

// A path already listed keeps its index and first size, so a sheet naming one file for several
// tracks yields one entry. The comparison is of exact strings.
int SetFiles::Keep(const std::string &path, uint64_t size, DiscLayout *layout) {
  for (size_t i = 0; i < layout->files.size(); i++)
    if (layout->files[i] == path)
      return (int)i;
  layout->files.push_back(path);
  // Grows to the list's length, not by one, so that indexes still match if the layout already held
  // files; those read as size 0.
  _sizes.resize(layout->files.size());
  _sizes.back() = size;
  return (int)layout->files.size() - 1;
}

int SetFiles::Add(const std::string &written, DiscLayout *layout, std::string *reason) {
  std::string path;
  uint64_t size = 0;
  if (written.empty() || !Find(written, false, &path, &size)) {
    *reason = "names \"" + written + "\", which is missing";
    return -1;
  }
  return Keep(path, size, layout);
}

int SetFiles::AddSibling(const std::string &extension, DiscLayout *layout) {
  std::string path;
  uint64_t size = 0;
  if (!Find(Stem() + extension, true, &path, &size))
    return -1;
  return Keep(path, size, layout);
}

int SetFiles::AddSelf(DiscLayout *layout) {
  std::string path;
  uint64_t size = 0;
  Self(&path, &size);
  return Keep(path, size, layout);
}

std::string FolderOf(const std::string &path) {
  const size_t slash = path.find_last_of("/\\");
  return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

std::string NameOf(const std::string &path) {
  const size_t slash = path.find_last_of("/\\");
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

namespace {

bool IsFile(const std::string &utf8Path, uint64_t *size) {
  std::error_code ec;
  const fs::path p = fs::u8path(utf8Path);
  if (!fs::is_regular_file(p, ec))
    return false;
  const uintmax_t n = fs::file_size(p, ec);
  if (ec)
    return false;
  *size = (uint64_t)n;
  return true;
}

}  // namespace

// The exact name is tried without listing the folder. A match found by listing is returned in its
// on-disk spelling, which a case-sensitive file system needs. A folder that can't be opened sets
// ec and gives an empty result.
std::string FindInFolder(const std::string &folder, const std::string &name) {
  uint64_t size;
  if (IsFile(folder + name, &size))
    return folder + name;
  const std::string wanted = AsciiUpper(name);
  std::error_code ec;
  fs::directory_iterator it(fs::u8path(folder.empty() ? "." : folder), ec), end;
  // A folder of a million files is looked through once, never kept.
  for (; !ec && it != end; it.increment(ec)) {
    const std::string candidate = it->path().filename().u8string();
    if (AsciiUpper(candidate) == wanted && IsFile(folder + candidate, &size))
      return folder + candidate;
  }
  return std::string();
}

FolderSetFiles::FolderSetFiles(const std::string &controlPath, uint64_t controlSize)
    : _path(controlPath), _folder(FolderOf(controlPath)), _name(NameOf(controlPath)), _size(controlSize) {}

// Only the last extension goes: "disc.v1.cue" gives "disc.v1", while ".cue" stays whole.
std::string FolderSetFiles::Stem() const {
  const size_t dot = _name.find_last_of('.');
  return dot == std::string::npos || dot == 0 ? _name : _name.substr(0, dot);
}

bool FolderSetFiles::Find(const std::string &written, bool sibling, std::string *path, uint64_t *size) const {
  std::string found;
  if (!sibling) {
    // As written, relative to the control file unless absolute; then the
    // bare name beside the control file.
    std::string relative = written;
    for (char &c : relative)
      if (c == '\\')
        c = '/';
    // "D:\rips\a.bin" has become "D:/rips/a.bin" and counts as absolute by its colon; if it isn't
    // there, "a.bin" is sought beside the control file.
    const bool absolute = !relative.empty() && (relative[0] == '/' || (relative.size() > 1 && relative[1] == ':'));
    if (!absolute)
      found = FindInFolder(FolderOf(_folder + relative), NameOf(relative));
    else if (IsFile(relative, size))
      found = relative;
    if (found.empty())
      found = FindInFolder(_folder, NameOf(relative));
  } else {
    found = FindInFolder(_folder, written);
  }
  // FindInFolder returns no size, so it is read here; *path is set only on success.
  if (found.empty() || !IsFile(found, size))
    return false;
  *path = found;
  return true;
}

std::shared_ptr<ImageSource> FolderSetFiles::Open(const std::string &path) const {
  int error = 0;
  return OpenFileSource(path, &error);
}

void FolderSetFiles::Self(std::string *path, uint64_t *size) const {
  *path = _path;
  *size = _size;
}

}  // namespace source
