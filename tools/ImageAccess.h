// How the tool and the benchmarks reach an image: through the disc view
// (every tree, in full) or, for people who debug a host, through the twenty
// exports exactly as a host sees them. Both give a disc::Disc; paths and
// walks work on either.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "disc/DiscView.h"

enum class Backend { View, Host };

struct ImageChoice {
  Backend backend = Backend::View;
  std::string fs = "auto";  // auto, udf, rockridge, joliet, iso9660
  disc::OpenOptions open;   // --session, --track, --sector, --deleted, and
                            // the first pass over a compressed image told
};

// The --fs words in the view's order.
const char *const kFileSystemWords[] = {"auto", "udf", "rockridge", "joliet", "iso9660"};
bool IsFileSystemWord(const std::string &word);

// "udf" / "UDF" and so on, the tool's own copy of the names so that the
// exports back end needs no view.
const char *TreeKey(disc::TreeKind kind);
const char *TreeTitle(disc::TreeKind kind);
// Why a tree is not served, without the tree's name that the reason may
// start with: "unsupported descriptor version".
std::string ReasonOf(const disc::TreeInfo &info);
// The volume a tree lies in: "UDF", or "ISO 9660" for the trees of the
// ISO 9660 descriptors (Rock Ridge and Joliet too).
const char *VolumeTitle(disc::TreeKind kind);

// The twenty exports as a disc::Disc: one served tree (the one the exports
// chose), at most one boot entry. Null with result filled when the library
// will not open the file.
std::unique_ptr<disc::Disc> OpenHostDisc(const std::string &utf8Path, disc::OpenResult *result);

struct OpenedImage {
  std::unique_ptr<disc::Disc> disc;
  const disc::Tree *tree = nullptr;  // the chosen tree; null when it is not served
  const disc::TreeInfo *info = nullptr;  // its facts, when known; see Info()
  std::string notServed;  // why no tree was chosen, when none was
  std::string chosenBecause;  // why the tree is the one read: "--fs", or the default's reason

  // The chosen tree's facts.
  const disc::TreeInfo *Info();
};

enum class OpenStatus { Ok, CannotOpen, NoFileSystem, NotServed };

// Opens an image ("-": the one on standard input) and picks its tree. On anything but Ok, why says what is
// wrong in one line; for NotServed the disc stays open, so that info can
// still tell about it.
OpenStatus OpenImage(const std::string &utf8Path, const ImageChoice &choice, OpenedImage &out, std::string &why);

// "it holds N of the M bytes its UDF volume claims" where the image is
// shorter than the chosen tree's volume (the largest claim when no tree is
// chosen); empty otherwise. Every command says it once as it opens.
std::string Truncation(OpenedImage &image);

// A path as the user writes it inside an image: names joined by "/",
// empty names and "." dropped, ".." one level up but never above the root,
// a trailing "/" naming a directory only. A name that matches nothing
// exactly may match with its ";1" version, and on the plain ISO 9660 tree
// ignoring letter case, and a name shown with Latin-1 bytes as UTF-8 (as ls
// shows one that is not UTF-8) matches the name it was made from. Symbolic
// links on the way are followed (at most 40, inside the tree); the last
// name is followed only where a "/" ends the path.
enum class Resolve { Ok, NotFound, NotADirectory };
struct Resolved {
  const disc::Entry *entry = nullptr;
  std::string shown;  // "/A/B" up to the name that failed
};
Resolve ResolvePath(const disc::Tree &tree, const std::string &path, Resolved &out);

// The names of a "/"-joined path, empty ones left out.
std::vector<std::string_view> PathNames(std::string_view path);

// Depth first in recorded order, without recursion, so that a deep tree
// costs heap and not stack. visit returns true to walk into a directory;
// leave runs after a directory's last child.
struct WalkStep {
  const disc::Entry *entry;
  std::string path;  // relative to the start, names joined by "/"
  size_t depth;      // 0 for the start's children
};
void WalkTree(const disc::Tree &tree, const disc::Entry &start, const std::function<bool(const WalkStep &)> &visit,
              const std::function<void(const WalkStep &)> &leave = nullptr);

// A read buffer on a page boundary, so that the kernel copies from the page
// cache at full speed. Left uninitialised: reads fill it.
class ReadBuffer {
 public:
  static constexpr size_t kSize = 4 << 20;
  char *Data();

 private:
  std::unique_ptr<char[]> storage_;
  char *data_ = nullptr;
};

// The image's bytes under a run of small files that lie side by side in
// it, read at once, so that each file of the run costs no read of its own.
// Page-aligned like ReadBuffer.
class RunBuffer {
 public:
  static constexpr size_t kSize = 256 << 10;
  // The bytes [offset, offset + size) when the buffer holds them, else null.
  const char *Find(uint64_t offset, uint64_t size) const;
  // Reads size bytes (at most kSize) of the image from offset; holds nothing
  // when the image gives fewer.
  void Fill(const disc::Disc &disc, uint64_t offset, size_t size);

 private:
  std::unique_ptr<char[]> storage_;
  char *data_ = nullptr;
  uint64_t start_ = 0;
  size_t held_ = 0;
};

// Passes the bytes of a file to sink in pieces of at most ReadBuffer::kSize,
// from copied on (0 for the whole file); copied counts them. ShortRead when
// the image ends or is damaged before the size (why says so when the tree
// tells).
// Damaged: every byte was passed on, some from a damaged sector as it is
// stored (why names the first damaged block).
enum class CopyStatus { Ok, ShortRead, SinkFailed, Damaged };
CopyStatus CopyEntryData(const disc::Tree &tree, const disc::Entry &file, ReadBuffer &buffer,
                         const std::function<bool(const char *, size_t)> &sink, uint64_t &copied,
                         std::string *why = nullptr);

// Where a symbolic link leads inside its tree, links along the way followed
// (at most 40); null when it leads nowhere or out of the image.
const disc::Entry *FollowLinks(const disc::Tree &tree, const disc::Entry &entry);
