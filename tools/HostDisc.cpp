// The exports as a disc::Disc, for --as-host: what a host of the library
// sees, and nothing more.
#include <algorithm>
#include <cstring>
#include <deque>
#include <mutex>

#include "HostExports.h"
#include "ImageAccess.h"
#include "System.h"
#include "dvd_image.h"

namespace {

// The length handed to dvd_image_ReadFile is an int while a caller's count is a size_t, so Read
// goes in pieces of at most 4 MiB.
constexpr int kReadChunk = 4 << 20;
// A FILETIME counts 100 ns ticks from 1601, and 11644473600 is the number of seconds from there to
// 1970: 116444736000000001 ticks give seconds 0 and nanoseconds 100. Zero ticks stand for no date
// and leave t as constructed. The division comes before the signed subtraction, so a date before
// 1970 gets negative seconds with its nanoseconds still counting forward.
disc::Time FromFileTime(const FILETIME &date) {
  disc::Time t;
  const uint64_t ticks = ((uint64_t)date.dwHighDateTime << 32) | date.dwLowDateTime;
  if (ticks == 0)
    return t;
  t.valid = true;
  t.seconds = (int64_t)(ticks / 10000000) - 11644473600LL;
  t.nanoseconds = (uint32_t)(ticks % 10000000) * 100;
  return t;
}

// Up to the first zero byte of a fixed-width field, without trailing spaces.
std::string FieldText(const char *field, size_t width) {
  // A field filled to its full width has no zero byte, so strnlen must stop at width: "DISC  " in
  // six bytes gives "DISC".
  std::string text(field, strnlen(field, width));
  const size_t end = text.find_last_not_of(' ');
  return end == std::string::npos ? std::string() : text.substr(0, end + 1);
}

// The library's side of one entry: nodes_[i] belongs to entries_[i], and the entry's id is that
// index. The dir handle stays open until the tree is destroyed, since listing children and opening
// files both go through it.
struct Node {
  std::string hostName;      // as listed, in the ANSI code page
  std::string name;          // UTF-8: the entry's name refers to it
  dvd_dir_t *dir = nullptr;  // directories, once their parent was listed
  bool listed = false;
  std::vector<disc::EntryId> children;
};

// Lists a directory the first time its children are asked for, so ids follow the order in which
// directories are listed. lock_ guards the lists and the single open file; const methods change
// both, hence the mutable members.
class HostTree : public disc::Tree {
 public:
  HostTree(dvd_image_t *image, disc::TreeKind kind) : image_(image), kind_(kind) {
    disc::Entry root;
    root.id = disc::kRootId;
    root.kind = disc::EntryKind::Directory;
    Node node;
    node.dir = dvd_image_GetRootDir(image);
    if (node.dir) {
      root.modified = FromFileTime(dvd_image_GetDirDate(node.dir));
      root.childCount = (uint32_t)std::max(0, dvd_image_GetDirChildCount(node.dir));
    }
    // Pushed even when the library gave no root handle, because Root() and HasRoot() read index 0
    // without a check.
    entries_.push_back(root);
    nodes_.push_back(node);
  }

  ~HostTree() override {
    if (file_)
      dvd_image_CloseFile(file_);
    for (Node &node : nodes_)
      if (node.dir)
        dvd_image_CloseDir(node.dir);
  }

  bool HasRoot() const { return nodes_[0].dir != nullptr; }

  disc::TreeKind Kind() const override { return kind_; }
  const disc::Entry &Root() const override { return entries_[0]; }

  const disc::Entry *Get(disc::EntryId id) const override {
    std::lock_guard<std::mutex> hold(lock_);
    return id < entries_.size() ? &entries_[id] : nullptr;
  }

  std::vector<const disc::Entry *> Children(const disc::Entry &dir) const override {
    std::lock_guard<std::mutex> hold(lock_);
    std::vector<const disc::Entry *> out;
    if (dir.id >= entries_.size() || dir.kind != disc::EntryKind::Directory)
      return out;
    List(dir.id);
    for (disc::EntryId id : nodes_[dir.id].children)
      out.push_back(&entries_[id]);
    return out;
  }

  const disc::Entry *Child(const disc::Entry &dir, std::string_view name) const override {
    // The last match wins, as in the library's own lookups.
    const disc::Entry *found = nullptr;
    // Takes no lock here: Children locks lock_, and a std::mutex must not be locked twice by one
    // thread.
    for (const disc::Entry *child : Children(dir))
      if (child->name == name)
        found = child;
    return found;
  }

  const disc::Entry *Find(std::string_view path) const override {
    // ResolvePath calls back into Child, Children and PathOf, which lock for themselves, so lock_
    // must not be held here either.
    Resolved r;
    return ResolvePath(*this, std::string(path), r) == Resolve::Ok ? r.entry : nullptr;
  }

  std::string PathOf(const disc::Entry &entry) const override {
    std::string path;
    // Climbs to the root, whose own name is left out, putting each name in front: "README" becomes
    // "DOCS/README". The root itself gives an empty path.
    for (const disc::Entry *e = &entry; e && e->parent != disc::kNoEntry; e = Get(e->parent))
      path = path.empty() ? e->name : e->name + "/" + path;
    return path;
  }

  int64_t Read(const disc::Entry &file, uint64_t offset, void *buffer, size_t count,
               std::string *reason) const override {
    std::lock_guard<std::mutex> hold(lock_);
    if (file.kind != disc::EntryKind::File || offset >= file.size)
      return 0;
    count = (size_t)std::min<uint64_t>(count, file.size - offset);
    // One file stays open between calls, so reading a file piece by piece opens it once; asking
    // for another file closes it.
    if (fileId_ != file.id) {
      if (file_)
        dvd_image_CloseFile(file_);
      // The id is set even if the open below fails. Further reads of the same file then find file_
      // null and return -1 without trying again, until another file has been read.
      fileId_ = file.id;
      // The lookup goes by the name as listed, not by the UTF-8 name, and needs the parent's
      // handle, which was there when this file was listed.
      file_ = dvd_image_OpenFile(nodes_[file.parent].dir, LookupName(nodes_[file.id].hostName).c_str());
    }
    if (!file_ || dvd_image_Seek(file_, (long long)offset, 0) != (long long)offset) {
      if (reason)
        *reason = "the library will not open or seek it";
      return -1;
    }
    size_t done = 0;
    while (done < count) {
      const int want = (int)std::min<size_t>(count - done, kReadChunk);
      const int got = dvd_image_ReadFile(file_, (char *)buffer + done, want);
      // A read that stops early ends the loop, and the bytes so far are returned, possibly 0. An
      // answer above want is not counted, which keeps done within the caller's count.
      if (got <= 0 || got > want)
        break;
      done += (size_t)got;
    }
    return (int64_t)done;
  }

 private:
  std::string LookupName(const std::string &listed) const { return host::LookupName(kind_, listed); }

  // Caller holds lock_.
  void List(disc::EntryId id) const {
    if (nodes_[id].listed)
      return;
    // Marked before the handle is looked at, so a directory that did not open counts as listed and
    // empty from now on.
    nodes_[id].listed = true;
    dvd_dir_t *dir = nodes_[id].dir;
    if (!dir)
      return;
    const int count = dvd_image_GetDirChildCount(dir);
    for (int i = 0; i < count; i++) {
      host::Child child;
      // A refused index is skipped and the rest still listed, unlike host::Walk, which gives up
      // there. A directory's childCount can therefore exceed the number of its listed children.
      if (!host::ReadChild(dir, i, child))
        continue;
      Node node;
      node.hostName = child.name;
      disc::Entry e;
      // The id is the index the entry will get, so nothing may be added to entries_ between here
      // and the push_back below.
      e.id = (disc::EntryId)entries_.size();
      e.parent = id;
      node.name = AnsiToUtf8(node.hostName);
      e.hidden = child.hidden;
      if (child.isDir) {
        e.kind = disc::EntryKind::Directory;
        // The handle is opened now for the date and the child count and kept for later; the
        // subdirectory's own children wait until someone asks for them.
        node.dir = dvd_image_OpenDir(dir, LookupName(node.hostName).c_str());
        if (node.dir) {
          e.modified = FromFileTime(dvd_image_GetDirDate(node.dir));
          e.childCount = (uint32_t)std::max(0, dvd_image_GetDirChildCount(node.dir));
        }
      } else {
        e.kind = disc::EntryKind::File;
        // Opened just to learn size and date, then closed again; a file that does not open stays
        // listed with the defaults of disc::Entry.
        dvd_file_t *file = dvd_image_OpenFile(dir, LookupName(node.hostName).c_str());
        if (file) {
          // A negative answer becomes 0; cast directly, -1 would turn into a size of
          // 18446744073709551615.
          e.size = (uint64_t)std::max(0LL, dvd_image_GetFileSize(file));
          e.modified = FromFileTime(dvd_image_GetFileDate(file));
          dvd_image_CloseFile(file);
        }
      }
      nodes_[id].children.push_back(e.id);
      // The entry's name is set after both moves because it refers to the string inside the stored
      // node. Taken from the local node, it could point at characters that go away with it, as
      // short strings live inside the string object.
      entries_.push_back(std::move(e));
      nodes_.push_back(std::move(node));
      // Deque elements stay where they are.
      entries_.back().name = disc::Text(nodes_.back().name);
    }
  }

  dvd_image_t *image_;
  disc::TreeKind kind_;
  mutable std::mutex lock_;
  // Deques: entries handed out keep their addresses while more are listed.
  mutable std::deque<disc::Entry> entries_;
  mutable std::deque<Node> nodes_;
  mutable dvd_file_t *file_ = nullptr;
  mutable disc::EntryId fileId_ = disc::kNoEntry;
};

// Owns the library's image handle. The constructor settles everything but the boot image's bytes,
// which ReadBoot fetches on first use.
class HostDisc : public disc::Disc {
 public:
  explicit HostDisc(dvd_image_t *image) : image_(image) {
    disc::TreeInfo info;
    ISOVolumeDiscriptor pvd;
    // The result of the descriptor call below is not looked at; with a record zeroed first, a
    // failed call that writes nothing yields empty texts and dates that are not valid.
    std::memset(&pvd, 0, sizeof pvd);
    info.kind = host::TreeKindOf(image);
    if (info.kind != disc::TreeKind::Udf) {
      dvd_image_GetVolumeDescriptor(image, &pvd);
      info.volumeSet = AnsiToUtf8(FieldText(pvd.VolumeSetId, sizeof pvd.VolumeSetId));
      info.applicationId = AnsiToUtf8(FieldText(pvd.ApplicationId, sizeof pvd.ApplicationId));
      info.created = FromFileTime(pvd.CreationTime);
      info.modified = FromFileTime(pvd.ModificationTime);
    }
    char label[256] = {};
    // The length passed is one less than the array, so its last byte stays zero.
    dvd_image_GetVolume(image, label, (int)sizeof label - 1);
    info.label = AnsiToUtf8(FieldText(label, sizeof label));
    tree_.reset(new HostTree(image, info.kind));
    info.served = tree_->HasRoot();
    // The TreeInfo is kept to tell the reason, while dropping the tree makes GetTree and
    // DefaultTree return null.
    if (!info.served) {
      info.reason = "the library gives no root directory";
      tree_.reset();
    }
    trees_.push_back(info);
    if (info.kind == disc::TreeKind::Udf)
      bootReason_ = "UDF serves this image, and the exports read El Torito through ISO 9660 only";
    else if (dvd_image_IsoCanBoot(image)) {
      const long long size = dvd_image_GetBootImageSize(image);
      if (size > 0) {
        disc::BootEntry entry;
        entry.bootable = true;
        entry.size = (uint64_t)size;
        boot_.push_back(entry);
      } else {
        bootReason_ = "the image has a boot record but no boot image entry";
      }
    }
  }

  // The tree goes first because its destructor closes file and directory handles that belong to
  // the image. Left to member destruction, it would run after dvd_image_Close.
  ~HostDisc() override {
    tree_.reset();
    dvd_image_Close(image_);
  }

  uint64_t ImageSize() const override { return 0; }
  const std::vector<disc::TreeInfo> &Trees() const override { return trees_; }
  const disc::Tree *GetTree(disc::TreeKind kind) const override {
    return tree_ && tree_->Kind() == kind ? tree_.get() : nullptr;
  }
  const disc::Tree *DefaultTree() const override { return tree_.get(); }
  disc::DefaultChoice ChooseDefault() const override {
    return {tree_.get(), tree_ ? "the tree the exports serve" : ""};
  }
  const std::vector<disc::BootEntry> &BootEntries() const override { return boot_; }
  const std::string &BootReason() const override { return bootReason_; }

  int64_t ReadBoot(const disc::BootEntry &entry, uint64_t offset, void *buffer, size_t count) const override {
    std::lock_guard<std::mutex> hold(lock_);
    // The first read loads the whole boot image and later ones copy from it. A failed load empties
    // the buffer again, so the next call makes a new attempt instead of serving zeros.
    if (bootData_.empty() && entry.size > 0) {
      // Bounded by the image file; the export writes the whole image at once.
      bootData_.resize((size_t)entry.size);
      if (dvd_image_GetBootImage(image_, bootData_.data()) != (long long)entry.size) {
        bootData_.clear();
        return -1;
      }
    }
    if (offset >= bootData_.size())
      return 0;
    // The offset is below the size here, so the difference cannot wrap: offset 2000 in a 2048-byte
    // image with count 100 copies 48 bytes.
    const size_t n = (size_t)std::min<uint64_t>(count, bootData_.size() - offset);
    std::memcpy(buffer, bootData_.data() + offset, n);
    return (int64_t)n;
  }

  // The exports back end offers no raw image bytes. The -1 leaves a RunBuffer empty after Fill, so
  // its Find returns null.
  int64_t ReadImage(uint64_t, void *, size_t) const override { return -1; }

 private:
  dvd_image_t *image_;
  std::unique_ptr<HostTree> tree_;
  std::vector<disc::TreeInfo> trees_;
  std::vector<disc::BootEntry> boot_;
  std::string bootReason_;
  mutable std::mutex lock_;
  mutable std::vector<unsigned char> bootData_;
};

}  // namespace

std::unique_ptr<disc::Disc> OpenHostDisc(const std::string &utf8Path, disc::OpenResult *result) {
  dvd_image_t *image = dvd_image_OpenA(utf8Path.c_str());
  if (!image) {
    if (result) {
      result->status = disc::OpenResult::NoFileSystem;
      result->message = "not a UDF or ISO 9660 disc image";
    }
    return nullptr;
  }
  // The HostDisc takes over the handle and closes it. An image without a root directory still
  // gives a disc, and result is left alone on success.
  return std::unique_ptr<disc::Disc>(new HostDisc(image));
}

namespace {

constexpr int kNameBuffer = 4096;
constexpr unsigned char kMarker = 0x5A;

bool DescriptorUntouched(dvd_image_t *image) {
  ISOVolumeDiscriptor record;
  std::memset(&record, kMarker, sizeof record);
  if (dvd_image_GetVolumeDescriptor(image, &record) != 1)
    return false;
  const unsigned char *bytes = reinterpret_cast<const unsigned char *>(&record);
  for (size_t i = 0; i < sizeof record; i++)
    if (bytes[i] != kMarker)
      return false;
  return true;
}

// True when GetVolume writes exactly the identifier's bytes and nothing after them. One marker
// would not do: a terminating zero written behind the label is invisible over 0x00 but shows over
// 0xFF.
bool LabelIsPrimaryIdentifier(dvd_image_t *image, const ISOVolumeDiscriptor &primary) {
  const unsigned char markers[] = {0x00, 0xFF};
  constexpr int kIdBytes = sizeof primary.VolumeId;
  for (unsigned char marker : markers) {
    char label[2 * kIdBytes];
    std::memset(label, marker, sizeof label);
    dvd_image_GetVolume(image, label, (int)sizeof label);
    if (std::memcmp(label, primary.VolumeId, kIdBytes) != 0)
      return false;
    for (int i = kIdBytes; i < (int)sizeof label; i++)
      if ((unsigned char)label[i] != marker)
        return false;
  }
  return true;
}

}  // namespace

namespace host {

// The untouched-record test must come first, since the label comparison needs a filled descriptor.
// If the call fails, both steps end in Iso9660.
disc::TreeKind TreeKindOf(dvd_image_t *image) {
  if (DescriptorUntouched(image))
    return disc::TreeKind::Udf;
  ISOVolumeDiscriptor primary;
  std::memset(&primary, 0, sizeof primary);
  if (dvd_image_GetVolumeDescriptor(image, &primary) != 1)
    return disc::TreeKind::Iso9660;
  return LabelIsPrimaryIdentifier(image, primary) ? disc::TreeKind::Iso9660 : disc::TreeKind::Joliet;
}

bool ReadChild(const dvd_dir_t *dir, int index, Child &out) {
  // Some readers write the name without a terminator.
  char name[kNameBuffer] = {};
  int kind = 0, hidden = 0;
  // The length leaves out the buffer's last byte, which stays zero.
  if (!dvd_image_GetChild(dir, index, name, kNameBuffer - 1, &kind, &hidden))
    return false;
  out.name.assign(name, strnlen(name, kNameBuffer - 1));
  out.isDir = kind == 1;
  out.hidden = hidden != 0;
  return true;
}

std::string LookupName(disc::TreeKind kind, const std::string &listed) {
  if (kind != disc::TreeKind::Udf)
    return listed;
  // An empty name never enters the loop and ends at "[]" like a blank one; a single other
  // character returns the name unchanged.
  for (char c : listed)
    if (c != ' ' && c != '\n' && c != '\t')
      return listed;
  return "[]";
}

// Names go to the library literally: "." and ".." get no special treatment, and neither links nor
// letter case are handled here as in ResolvePath. The caller closes the returned file.
dvd_file_t *OpenFileByPath(dvd_image_t *image, disc::TreeKind kind, const std::string &path) {
  const std::vector<std::string_view> names = PathNames(path);
  if (names.empty())
    return nullptr;
  dvd_dir_t *dir = dvd_image_GetRootDir(image);
  // Holds one directory handle at a time: for "A/B/C" it opens A, then B, closing the parent after
  // each step even if the open failed, and C is left for the file lookup.
  for (size_t i = 0; dir && i + 1 < names.size(); ++i) {
    dvd_dir_t *sub = dvd_image_OpenDir(dir, LookupName(kind, std::string(names[i])).c_str());
    dvd_image_CloseDir(dir);
    dir = sub;
  }
  if (!dir)
    return nullptr;
  dvd_file_t *file = dvd_image_OpenFile(dir, LookupName(kind, std::string(names.back())).c_str());
  dvd_image_CloseDir(dir);
  return file;
}

long Walk(disc::TreeKind kind, dvd_dir_t *dir, const std::string &prefix, const Visitor &visit) {
  long entries = 0;
  const int count = dvd_image_GetDirChildCount(dir);
  Child child;
  for (int i = 0; i < count; ++i) {
    // A refused index ends the whole walk with -1, just as a directory that does not open does;
    // visits already made are not undone.
    if (!ReadChild(dir, i, child))
      return -1;
    visit(dir, child, prefix);
    ++entries;
    if (!child.isDir)
      continue;
    dvd_dir_t *sub = dvd_image_OpenDir(dir, LookupName(kind, child.name).c_str());
    if (!sub)
      return -1;
    // Directories count as entries too: one file beside a directory of two files gives 4. The
    // handle is closed before the result is checked, so a failure below does not leave it open.
    const long below = Walk(kind, sub, prefix.empty() ? child.name : prefix + '/' + child.name, visit);
    dvd_image_CloseDir(sub);
    if (below < 0)
      return -1;
    entries += below;
  }
  return entries;
}

}  // namespace host
