/*
 * Matches an image's entries against a host directory by elimination. ReadHost fills a map of host
 * entries keyed by relative path, Compare takes each one out as its image counterpart arrives, and
 * Finish reports what is left, so they must run in that order. For file contents, CompareBytes
 * advances the reader that Compare returned, piece by piece.
 */
#include "VerifyAgainst.h"

#include <cstring>
#include <filesystem>
#include <system_error>

namespace fs = std::filesystem;

namespace {

// Kinds beyond the three named share Other, so two different special kinds, one on each side,
// count as equal.
HostEntry::Kind HostKindOf(disc::EntryKind kind) {
  switch (kind) {
    case disc::EntryKind::Directory:
      return HostEntry::Directory;
    case disc::EntryKind::File:
      return HostEntry::File;
    case disc::EntryKind::Symlink:
      return HostEntry::Symlink;
    default:
      return HostEntry::Other;
  }
}

const char *HostKindName(HostEntry::Kind kind) {
  switch (kind) {
    case HostEntry::Directory:
      return "a directory";
    case HostEntry::File:
      return "a file";
    case HostEntry::Symlink:
      return "a symbolic link";
    case HostEntry::Other:
      return "a special file";
    case HostEntry::Missing:
      break;
  }
  return "nothing";
}

}  // namespace

bool HostComparison::ReadHost(std::string &why) {
  std::error_code error;
  const fs::path top = fs::u8path(dir_);
  if (!fs::is_directory(top, error)) {
    why = "not a directory";
    return false;
  }
  fs::recursive_directory_iterator it(top, fs::directory_options::none, error);
  if (error) {
    why = error.message();
    return false;
  }
  for (; it != fs::recursive_directory_iterator(); it.increment(error)) {
    if (error) {
      why = error.message();
      return false;
    }
    // The generic form joins names with "/" on Windows too, as the keys must equal the image's
    // paths: under the top "out", "out/a/b" gets the key "a/b".
    const std::string path = it->path().lexically_relative(top).generic_u8string();
    host_[path] = LookAtHostEntry(it->path().u8string());
  }
  return true;
}

std::unique_ptr<std::ifstream> HostComparison::Compare(const disc::Entry &entry, const std::string &path) {
  const auto found = host_.find(path);
  if (found == host_.end()) {
    differences_.push_back("only in the image: " + path);
    return nullptr;
  }
  const HostEntry host = found->second;
  // Erasing invalidates found, hence the copy above; whatever is never erased is what Finish
  // reports.
  host_.erase(found);
  const HostEntry::Kind kind = HostKindOf(entry.kind);
  if (host.kind != kind) {
    differences_.push_back(path + ": " + HostKindName(kind) + " in the image, " + HostKindName(host.kind) +
                           " in the directory");
    return nullptr;
  }
  // The mask drops file type bits, so 0100644 compares as 0644; host.mode is compared unmasked and
  // must hold none.
  if (meta_ && entry.hasMode && host.hasMode && (entry.mode & 07777) != host.mode && kind != HostEntry::Symlink) {
    char modes[64];
    std::snprintf(modes, sizeof modes, ": mode %04o in the image, %04o in the directory", entry.mode & 07777,
                  host.mode);
    differences_.push_back(path + modes);
  }
  // Directory times are left out because adding or removing an entry changes them.
  if (meta_ && entry.modified.valid && entry.modified.seconds != host.modified && kind != HostEntry::Symlink &&
      kind != HostEntry::Directory)
    differences_.push_back(path + ": modified at another time in the image");
  if (kind == HostEntry::Symlink && entry.linkTarget != host.linkTarget)
    differences_.push_back(path + ": links to " + entry.linkTarget + " in the image, to " + host.linkTarget +
                           " in the directory");
  if (kind != HostEntry::File)
    return nullptr;
  if (host.size != entry.size) {
    differences_.push_back(path + ": " + std::to_string(entry.size) + " bytes in the image, " +
                           std::to_string(host.size) + " in the directory");
    return nullptr;
  }
  auto reader = std::make_unique<std::ifstream>(fs::u8path(dir_) / fs::u8path(path), std::ios::binary);
  if (!*reader) {
    differences_.push_back(path + ": cannot be read in the directory");
    return nullptr;
  }
  return reader;
}

// Reads from where the last call left the stream, so pieces must come in file order without gaps;
// at serves the message only. A host file that ends early differs where it ends. With at 2048 and
// four equal bytes before the difference, the message names byte 2052.
bool HostComparison::CompareBytes(std::ifstream &host, const std::string &path, const char *data, size_t size,
                                  uint64_t at) {
  buffer_.resize(std::max(buffer_.size(), size));
  host.read(buffer_.data(), (std::streamsize)size);
  const size_t got = (size_t)host.gcount();
  const size_t same = std::mismatch(data, data + std::min(got, size), buffer_.data()).first - data;
  if (same == size)
    return true;
  differences_.push_back(path + ": the bytes differ from byte " + std::to_string(at + same));
  return false;
}

void HostComparison::Finish() {
  for (const auto &left : host_)
    differences_.push_back("only in the directory: " + left.first);
  host_.clear();
}
