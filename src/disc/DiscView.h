// The disc view: every tree an image holds (UDF, Rock Ridge, Joliet, plain
// ISO 9660), each served in full or refused with a reason, the whole El
// Torito catalog, and positional reads that many threads may make at once.
// Beside the exports, not under them: the tool, the mount and the tests use
// it. Types stay plain (sizes, UTF-8 strings, structs) so that a C API can
// be laid over it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace source {
class ImageSource;
}

namespace disc {

enum class TreeKind { Udf, RockRidge, Joliet, Iso9660 };
// "udf", "rockridge", "joliet", "iso9660"
const char *TreeKindName(TreeKind kind);
// The display name: "UDF", "Rock Ridge", "Joliet", "ISO 9660".
const char *TreeKindTitle(TreeKind kind);

enum class EntryKind : uint8_t { Directory, File, Symlink, BlockDevice, CharDevice, Fifo, Socket };

// A moment in UTC. valid is false where the disc records no date.
struct Time {
  int64_t seconds = 0;  // since 1970-01-01 00:00:00 UTC
  uint32_t nanoseconds = 0;
  bool valid = false;
};

// UTF-8 text of an entry: its name or link target. It refers to bytes that
// live as long as the tree that made the entry, and ends in a NUL there, so
// an entry costs no allocation of its own. Compares and converts as a
// std::string_view, and to a std::string where one is wanted. A crafted
// image may put a NUL inside a name, which stays: its size is the name's.
class Text : public std::string_view {
 public:
  constexpr Text() noexcept : std::string_view("", 0) {}
  // p[size] is the NUL.
  constexpr Text(const char *p, size_t size) noexcept : std::string_view(p, size) {}
  // Refers to s, which must outlive the Text and stay as it is.
  explicit Text(const std::string &s) noexcept : std::string_view(s.data(), s.size()) {}
  explicit Text(std::string &&) = delete;
  const char *c_str() const noexcept { return data(); }
  std::string str() const { return std::string(data(), size()); }
  operator std::string() const { return str(); }
};

inline std::string operator+(const std::string &a, const Text &b) { return std::string(a).append(b.data(), b.size()); }
inline std::string operator+(const Text &a, const std::string &b) { return a.str().append(b); }
inline std::string operator+(const Text &a, const char *b) { return a.str().append(b); }
inline std::string operator+(const char *a, const Text &b) { return std::string(a).append(b.data(), b.size()); }
inline std::string operator+(const Text &a, char b) { return a.str().append(1, b); }
inline std::string operator+(char a, const Text &b) { return std::string(1, a).append(b.data(), b.size()); }
inline std::string operator+(const Text &a, const Text &b) { return a.str().append(b.data(), b.size()); }

using EntryId = uint32_t;
constexpr EntryId kRootId = 0;
constexpr EntryId kNoEntry = 0xFFFFFFFFu;

struct Entry {
  EntryId id = 0;              // index in its tree; stable for the open image
  EntryId parent = kNoEntry;   // kNoEntry for the root
  Text name;                   // UTF-8; empty for the root
  uint64_t size = 0;           // bytes Read serves (inflated size for zisofs)
  Time modified, accessed, changed, created;
  uint32_t mode = 0;           // permission bits (07777) only
  uint32_t uid = 0, gid = 0;
  uint32_t links = 0;          // recorded link count; 0 where not recorded
  uint64_t device = 0;         // major << 32 | minor for device entries
  Text linkTarget;             // symbolic links only
  // Entries of one tree with the same non-zero dataKey share their data
  // (hard links): extract and mount make them one file.
  uint64_t dataKey = 0;
  // Children in recorded order: ids firstChild .. firstChild+childCount-1
  // are not implied; use Tree::Children.
  uint32_t childCount = 0;
  EntryKind kind = EntryKind::File;
  bool hasMode = false;        // mode/uid/gid as recorded (Rock Ridge PX, UDF)
  bool hasOwner = false;
  bool hidden = false;
  // Marked deleted on the disc (UDF); served only when asked for, see
  // OpenOptions::deleted.
  bool deleted = false;
};

// Where and why one tree was or was not served.
struct TreeInfo {
  TreeKind kind = TreeKind::Iso9660;
  bool served = false;
  std::string reason;          // one line, for trees not served
  std::string label;           // volume label, UTF-8
  std::string revision;        // UDF: "2.01"; Rock Ridge: "RRIP 1.12"; else empty
  std::string volumeSet;       // UDF volume set / ISO volume set identifier
  std::string applicationId;
  Time created, modified;      // recording dates of the volume
  uint64_t entries = 0;        // entries below the root, when served
  std::vector<std::string> skipped;  // entries left out, each "path: reason"
  // The bytes the volume says the image spans (ISO 9660: its space size;
  // UDF: the end of its last partition); 0 where unknown. An image shorter
  // than this is truncated.
  uint64_t claimedSize = 0;
};

struct BootEntry {
  unsigned index = 0;          // 0 is the default entry, then section entries in order
  int section = -1;            // -1 for the default entry
  uint8_t platform = 0;        // 0 x86 BIOS, 1 PowerPC, 2 Mac, 0xEF UEFI
  bool bootable = false;
  uint8_t emulation = 0;       // 0 none, 1 1.2 MB, 2 1.44 MB, 3 2.88 MB, 4 hard disk
  uint16_t loadSegment = 0;
  uint8_t systemType = 0;
  uint16_t sectorCount = 0;    // as recorded, in 512-byte sectors
  uint32_t loadBlock = 0;      // 2048-byte block of the image
  uint64_t size = 0;           // the image's size in bytes, cut at the image's end
};

const char *BootPlatformName(uint8_t platform);   // "BIOS", "UEFI", "PowerPC", "Mac", "0x.."
const char *BootEmulationName(uint8_t emulation); // "none", "1.2M floppy", ..., "hard disk"

class Tree {
 public:
  virtual ~Tree() = default;
  virtual TreeKind Kind() const = 0;
  virtual const Entry &Root() const = 0;
  virtual const Entry *Get(EntryId id) const = 0;  // null outside the tree
  // Children of a directory in recorded order; empty for anything else.
  virtual std::vector<const Entry *> Children(const Entry &dir) const = 0;
  // One child by exact name (the first recorded of that name); null when
  // absent.
  virtual const Entry *Child(const Entry &dir, std::string_view name) const = 0;
  // A '/'-separated path from the root ("" and "/" are the root; empty
  // components and "." are skipped; ".." goes up, never above the root).
  // On the plain ISO 9660 tree a component that matches no name exactly
  // matches ignoring ASCII case. A name recorded twice gives the first
  // recorded, or its directory where more of the path follows. Null when
  // absent.
  virtual const Entry *Find(std::string_view path) const = 0;
  // The '/'-joined path of an entry from the root, without a leading '/'.
  virtual std::string PathOf(const Entry &entry) const = 0;
  // Copies up to count bytes of a file (or symlink, device: nothing) from
  // offset; stops at the size. Thread-safe. Returns the bytes copied, or -1
  // when the image cannot be read there (*reason says why, when given).
  // Bytes from a damaged raw sector are copied as stored, and *reason then
  // names the first damaged block ("damaged sector at block N").
  virtual int64_t Read(const Entry &file, uint64_t offset, void *buffer, size_t count,
                       std::string *reason = nullptr) const = 0;
  // Where a file's bytes lie in the image, when all of them lie there as
  // they are, side by side: then Read(file, o, ...) reads the image from
  // *offset + o. False for anything else (empty, compressed, sparse or
  // split files, and trees that cannot tell).
  virtual bool ImageRun(const Entry &file, uint64_t *offset) const {
    (void)file;
    (void)offset;
    return false;
  }
  // False when no two files of the tree that hold data and whose link
  // count is other than 1 have the same dataKey: whoever looks for hard
  // links has none to find. True where some may, or the tree cannot tell.
  virtual bool MayShareData() const { return true; }
  // Whether two files of the tree with the same dataKey are one file: the
  // same size, the same pieces of the image and the same stored form
  // (zisofs). A crafted image may give two records one location and
  // different lengths; those are two files, whatever their link counts.
  virtual bool SameData(const Entry &a, const Entry &b) const {
    return a.kind == EntryKind::File && b.kind == EntryKind::File && a.dataKey != 0 && a.dataKey == b.dataKey &&
           a.size == b.size;
  }
};

// The disc's table of contents as its container, or a look at a bare
// image, gives it.
struct TrackEntry {
  unsigned number = 1;
  unsigned session = 1;
  std::string kind;     // "audio", "mode1", "mode2", "mode2-form1", "mode2-form2"
  std::string format;   // bytes a sector is stored in: "2048", "2352", "2352+96", ...
  int64_t start = 0;    // disc address (LBA) of its first sector (INDEX 01)
  uint64_t length = 0;  // sectors from there
};

struct SessionEntry {
  unsigned number = 1;
  unsigned firstTrack = 1, lastTrack = 1;
  int64_t start = 0;    // disc address of its first track
};

struct Contents {
  std::string container;  // "cue", "ccd", ...; empty for a bare image
  std::vector<TrackEntry> tracks;
  std::vector<SessionEntry> sessions;
  unsigned readTrack = 0;    // the data track whose volume is read; 0 for none
  unsigned readSession = 0;
  int64_t volumeStart = 0;   // the block that volume starts at
};

struct OpenResult {
  // Refused: the file is a disc image that cannot be read as asked (a
  // compressed image or a container at fault, a track or session it does
  // not have).
  enum Status { Ok, CannotOpen, NoFileSystem, Refused } status = Ok;
  int error = 0;               // errno (POSIX) or the Win32 error for CannotOpen
  std::string message;         // one line for anything but Ok
};

// What to open of an image, beyond the image itself.
struct OpenOptions {
  // 0: the last session that holds data, as a drive reads it.
  unsigned session = 0;
  // 0: the data track of that session; else the track of that number.
  unsigned track = 0;
  // A volume that starts at this block, for a data track copied out of a
  // disc; -1: where the chosen track or session starts.
  int64_t sector = -1;
  // UDF entries marked deleted are served, with Entry::deleted set, rather
  // than left out as a file system leaves them.
  bool deleted = false;
  // Told how far the first pass over a compressed image has come.
  std::function<void(uint64_t done, uint64_t total)> progress;
};

// The tree read when none is asked for, and why it is that one.
struct DefaultChoice {
  const Tree *tree = nullptr;  // null when no tree is served
  std::string why;             // "it holds the same files as UDF ...": a clause for info
};

class Disc {
 public:
  // Opens by UTF-8 path. Null with result filled when the file cannot be
  // opened or holds no file system at all; a disc whose every tree is
  // refused still opens, so that Trees() can say why.
  static std::unique_ptr<Disc> Open(const std::string &utf8Path, OpenResult *result = nullptr,
                                    const OpenOptions &options = OpenOptions());
  // The same over bytes in memory that outlive the Disc (tests, fuzzing).
  static std::unique_ptr<Disc> OpenMemory(const void *data, size_t size, OpenResult *result = nullptr,
                                          const OpenOptions &options = OpenOptions());
  // The same over any source of the image's bytes (a program's own reads).
  static std::unique_ptr<Disc> OpenSource(std::shared_ptr<const source::ImageSource> source,
                                          OpenResult *result = nullptr,
                                          const OpenOptions &options = OpenOptions());
  virtual ~Disc() = default;

  virtual uint64_t ImageSize() const = 0;
  // Every tree found, served or not, in the order UDF, Rock Ridge, Joliet,
  // ISO 9660. Each tree is read on its first use, once, whichever thread
  // asks; this reads them all, GetTree and DefaultTree only what they need.
  virtual const std::vector<TreeInfo> &Trees() const = 0;
  // A served tree, or null.
  virtual const Tree *GetTree(TreeKind kind) const = 0;
  // The facts of one tree as Trees() gives them, reading that tree alone;
  // null where the image holds no such tree.
  virtual const TreeInfo *InfoOf(TreeKind kind) const {
    for (const TreeInfo &info : Trees())
      if (info.kind == kind)
        return &info;
    return nullptr;
  }
  // The richest tree served: Rock Ridge where it is served beside UDF and
  // holds the same files (DefaultTree.h says what that means), else UDF,
  // else Rock Ridge, Joliet, ISO 9660; null when none is served. Reads
  // both UDF and Rock Ridge where the image holds both.
  virtual const Tree *DefaultTree() const = 0;
  // The same, with why it is that one.
  virtual DefaultChoice ChooseDefault() const { return {DefaultTree(), std::string()}; }

  // The El Torito catalog, from the ISO 9660 side (also of a UDF bridge).
  virtual const std::vector<BootEntry> &BootEntries() const = 0;
  // Empty when the catalog is fine or absent; why it was not read otherwise.
  virtual const std::string &BootReason() const = 0;
  virtual int64_t ReadBoot(const BootEntry &entry, uint64_t offset, void *buffer,
                           size_t count) const = 0;

  // Tracks and sessions; empty where the image tells none (the exports).
  virtual const Contents &TableOfContents() const;
  // An audio track as a WAV file (44-byte header, then 16-bit
  // little-endian stereo samples at 44.1 kHz): its size, 0 when the disc
  // has no audio track of that number; and its bytes by position.
  virtual uint64_t TrackWavSize(unsigned number) const {
    (void)number;
    return 0;
  }
  virtual int64_t ReadTrackWav(unsigned number, uint64_t offset, void *buffer, size_t count) const {
    (void)number;
    (void)offset;
    (void)buffer;
    (void)count;
    return -1;
  }

  // Positional read of the image itself: the disc's 2048-byte blocks at
  // their addresses (block n at byte n * 2048), whatever sectors they are
  // stored in; thread-safe.
  virtual int64_t ReadImage(uint64_t offset, void *buffer, size_t count) const = 0;
  // As ReadImage, but the system writes the bytes to out (a descriptor the
  // process writes to) itself, so that they never pass through the
  // process. The bytes sent: fewer at the end of the image, or where out
  // failed or takes no more (send the rest again to learn why); -1 when
  // nothing was sent for a failure; kCannotSend before anything is sent
  // where the system cannot send from this image to out.
  static constexpr int64_t kCannotSend = -2;
  virtual int64_t SendImage(uint64_t offset, uint64_t count, int out, int *error = nullptr) const {
    (void)offset;
    (void)count;
    (void)out;
    (void)error;
    return kCannotSend;
  }
};

// tree (null for none) with a folder "tracks" beside its root's entries,
// holding each audio track of disc as "trackNN.wav"; null when the disc
// has no audio track. Both must outlive it.
std::unique_ptr<Tree> TreeWithTracks(const Disc &disc, const Tree *tree);

}  // namespace disc
