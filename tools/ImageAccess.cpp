/*
 * Opens an image through one of two back ends, picks the tree to read, and offers path lookup,
 * walking, link following and copying on a disc::Tree from either. OpenImage fills an OpenedImage;
 * its tree pointer comes from its disc, which must be kept while the tree is in use. ResolvePath
 * matches names through FindChild and follows links on the way, and FollowLinks builds on it for a
 * link that ends a path. File bytes pass through a page-aligned ReadBuffer, while RunBuffer holds
 * a stretch of the raw image.
 */
#include "ImageAccess.h"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <deque>
#include <vector>

#include "System.h"
#include "Text.h"

namespace {

struct TreeNames {
  disc::TreeKind kind;
  const char *key;
  const char *title;
};

// ISO 9660 has to stay last, because NamesOf falls back to index 3. The keys must match
// kFileSystemWords, since ChooseTree compares the --fs word with them.
const TreeNames kTreeNames[] = {{disc::TreeKind::Udf, "udf", "UDF"},
                                {disc::TreeKind::RockRidge, "rockridge", "Rock Ridge"},
                                {disc::TreeKind::Joliet, "joliet", "Joliet"},
                                {disc::TreeKind::Iso9660, "iso9660", "ISO 9660"}};

const TreeNames &NamesOf(disc::TreeKind kind) {
  for (const TreeNames &names : kTreeNames)
    if (names.kind == kind)
      return names;
  return kTreeNames[3];
}

std::unique_ptr<disc::Disc> OpenViewDisc(const std::string &utf8Path, const disc::OpenOptions &options,
                                         disc::OpenResult *result) {
#ifdef DVD_TOOL_HAVE_VIEW
  return disc::Disc::Open(utf8Path, result, options);
#else
  (void)options;
  // Until the view is built in, the exports serve.
  return OpenHostDisc(utf8Path, result);
#endif
}

// "UDF: no anchor ..."; the reason may carry its tree's name already.
std::string WithTitle(const disc::TreeInfo &info) { return std::string(TreeTitle(info.kind)) + ": " + ReasonOf(info); }

}  // namespace

// "UDF: no anchor" becomes "no anchor" for the UDF tree, and a reason without the title comes back
// whole. WithTitle relies on this to put the title in front exactly once.
std::string ReasonOf(const disc::TreeInfo &info) {
  const std::string title = std::string(TreeTitle(info.kind)) + ": ";
  return info.reason.compare(0, title.size(), title) == 0 ? info.reason.substr(title.size()) : info.reason;
}

// Looked up on first use and then kept. For a tree asked for but not served, ChooseTree has
// already set info; with neither that nor a tree the result is null.
const disc::TreeInfo *OpenedImage::Info() {
  if (!info && tree)
    info = disc->InfoOf(tree->Kind());
  return info;
}

bool IsFileSystemWord(const std::string &word) {
  for (const char *known : kFileSystemWords)
    if (word == known)
      return true;
  return false;
}

const char *TreeKey(disc::TreeKind kind) { return NamesOf(kind).key; }
const char *TreeTitle(disc::TreeKind kind) { return NamesOf(kind).title; }
const char *VolumeTitle(disc::TreeKind kind) {
  return TreeTitle(kind == disc::TreeKind::Udf ? kind : disc::TreeKind::Iso9660);
}

namespace {

OpenStatus ChooseTree(const ImageChoice &choice, OpenedImage &out, std::string &why);

}  // namespace

OpenStatus OpenImage(const std::string &givenPath, const ImageChoice &choice, OpenedImage &out, std::string &why) {
  const std::string utf8Path = givenPath == "-" ? StandardInputImage(why) : givenPath;
  // An empty path stops before CanReadFile is called, so the reason StandardInputImage left in why
  // is kept.
  if (utf8Path.empty() || !CanReadFile(utf8Path, why))
    return OpenStatus::CannotOpen;
  disc::OpenResult result;
  out.disc = choice.backend == Backend::Host ? OpenHostDisc(utf8Path, &result)
                                              : OpenViewDisc(utf8Path, choice.open, &result);
  if (!out.disc) {
    if (result.status == disc::OpenResult::CannotOpen || result.status == disc::OpenResult::Refused) {
      why = result.message;
      return OpenStatus::CannotOpen;
    }
    if (result.status == disc::OpenResult::Refused) {
      why = result.message;
      return OpenStatus::NoFileSystem;
    }
    why = "not a UDF or ISO 9660 disc image";
    return OpenStatus::NoFileSystem;
  }
  // The disc is already in out here, so on NotServed the caller still has it, along with a copy of
  // the reason.
  const OpenStatus status = ChooseTree(choice, out, why);
  if (status == OpenStatus::NotServed)
    out.notServed = why;
  return status;
}

std::string Truncation(OpenedImage &image) {
  const disc::TreeInfo *info = nullptr;
  if (image.tree) {
    info = image.Info();
  } else {
    // The strict comparison keeps the first of equal claims. A disc without trees leaves info null
    // and gives an empty text.
    for (const disc::TreeInfo &t : image.disc->Trees())
      if (!info || t.claimedSize > info->claimedSize)
        info = &t;
  }
  const uint64_t size = image.disc->ImageSize();
  // A claim equal to or below the image's size says nothing; a claim of 4000 bytes in an image of
  // 1000 is reported.
  if (!info || info->claimedSize <= size)
    return std::string();
  return "it holds " + std::to_string(size) + " of the " + std::to_string(info->claimedSize) + " bytes its " +
         VolumeTitle(info->kind) + " volume claims";
}

namespace {

OpenStatus ChooseTree(const ImageChoice &choice, OpenedImage &out, std::string &why) {
  if (choice.fs == "auto") {
    // Trees() reads every tree of the image; a served one needs only itself.
    const disc::DefaultChoice chosen = out.disc->ChooseDefault();
    out.tree = chosen.tree;
    out.chosenBecause = chosen.why;
    if (out.tree)
      return OpenStatus::Ok;
    // Say why the first tree found is not served.
    why = "no file system of the image is served";
    // This wording lasts only if the loop below finds no tree; the first tree listed replaces it
    // with its own reason.
    const disc::Contents &toc = out.disc->TableOfContents();
    if (toc.readTrack == 0 && std::any_of(toc.tracks.begin(), toc.tracks.end(),
                                          [](const disc::TrackEntry &t) { return t.kind == "audio"; }))
      why = "the disc holds audio tracks only, no file system";
    for (const disc::TreeInfo &info : out.disc->Trees()) {
      why = WithTitle(info);
      break;
    }
    return OpenStatus::NotServed;
  }
  out.chosenBecause = "asked for with --fs";
  // The tree asked for alone is read: whether it is there and why it is
  // not served cost no other tree.
  for (const TreeNames &names : kTreeNames) {
    if (choice.fs != names.key)
      continue;
    if ((out.tree = out.disc->GetTree(names.kind)) != nullptr)
      return OpenStatus::Ok;
    // Reached when GetTree gave nothing. Facts without a tree mean that it is there but not
    // served; without facts the search goes on to the message that the image holds no such tree.
    if (const disc::TreeInfo *info = out.disc->InfoOf(names.kind)) {
      out.info = info;
      why = "not served: " + WithTitle(*info);
      return OpenStatus::NotServed;
    }
  }
  // choice.fs is one of the tree keys here: auto returned above.
  for (const TreeNames &names : kTreeNames)
    if (choice.fs == names.key)
      why = std::string("the image holds no ") + names.title + " tree" +
            (choice.backend == Backend::Host ? " that the exports serve" : "");
  return OpenStatus::NotServed;
}

// "NAME;1" -> "NAME"; the name itself when it carries no version.
std::string WithoutVersion(const std::string &name) {
  // Cuts at the last semicolon, and only when digits alone follow: "A;B;2" gives "A;B", while
  // "NAME;" and "NAME;1a" stay as they are.
  const size_t semicolon = name.rfind(';');
  if (semicolon == std::string::npos || semicolon + 1 == name.size())
    return name;
  for (size_t i = semicolon + 1; i < name.size(); i++)
    if (!std::isdigit((unsigned char)name[i]))
      return name;
  return name.substr(0, semicolon);
}

// Whether a name's versions are listed apart in dir ("NAME;2" beside
// "NAME"): a tree that shows them so has answered "NAME;N" itself.
bool VersionsApart(const disc::Tree &tree, const disc::Entry &dir, const std::string &bare) {
  for (const disc::Entry *child : tree.Children(dir))
    if (child->name != bare && EqualIgnoringAsciiCase(WithoutVersion(child->name), bare))
      return true;
  return false;
}

// Tries the looser matches in order: the exact name, the name without its version, the Latin-1
// form, and on plain ISO 9660 the name ignoring case. An exact match must come first, or a looser
// one could hide it.
const disc::Entry *FindChild(const disc::Tree &tree, const disc::Entry &dir, const std::string &name) {
  if (const disc::Entry *exact = tree.Child(dir, name))
    return exact;
  const std::string bare = WithoutVersion(name);
  // Where a directory lists "NAME;2" beside "NAME", a request for "NAME;3" must fail here instead
  // of falling through to NAME, which is a different version.
  if (bare != name && VersionsApart(tree, dir, bare))
    return nullptr;
  // "NAME;1" is the NAME a tree shows without its version.
  if (bare != name)
    if (const disc::Entry *versioned = tree.Child(dir, bare))
      return versioned;
  // A name that is not UTF-8 is shown with its bytes taken as Latin-1
  // (ls, --json); that form is taken back.
  bool ascii = true;
  for (char c : name)
    ascii = ascii && (unsigned char)c < 0x80;
  // An all-ASCII name has no bytes to take back, which spares it this pass over the directory.
  if (!ascii)
    for (const disc::Entry *child : tree.Children(dir))
      if (RepairUtf8(child->name) == name)
        return child;
  if (tree.Kind() != disc::TreeKind::Iso9660)
    return nullptr;
  // Plain ISO 9660 names are upper case by definition: "readme.txt" means
  // README.TXT. The first match in recorded order wins.
  for (const disc::Entry *child : tree.Children(dir))
    if (EqualIgnoringAsciiCase(child->name, bare))
      return child;
  return nullptr;
}

// Limits ResolvePath and FollowLinks separately: each call counts its own hops, and the calls
// FollowLinks makes to ResolvePath start from zero again.
const int kMaxLinkHops = 40;

// The names of a path, put before or after those still to walk.
void SplitInto(const std::string &path, std::deque<std::string> &names, bool atFront) {
  std::vector<std::string> parts;
  size_t start = 0;
  // Empty parts are kept: "a//b" gives "a", "" and "b", and an empty path gives one empty part.
  // ResolvePath drops them as it walks.
  while (start <= path.size()) {
    size_t end = path.find('/', start);
    if (end == std::string::npos)
      end = path.size();
    parts.push_back(path.substr(start, end - start));
    start = end + 1;
  }
  // Inserted as one block so that the parts keep their order; at the front they come before what
  // is left of the path.
  names.insert(atFront ? names.begin() : names.end(), parts.begin(), parts.end());
}

}  // namespace

Resolve ResolvePath(const disc::Tree &tree, const std::string &path, Resolved &out) {
  std::deque<std::string> names;
  SplitInto(path, names, false);
  const bool wantsDirectory = !path.empty() && path.back() == '/';
  // The entries from the root down to the current place. ".." removes the last one, so the way
  // back is the way taken, and the root always stays.
  std::vector<const disc::Entry *> chain{&tree.Root()};
  int hops = 0;
  out.shown = "/";
  // Without a trailing "/" the loop ends as soon as the last name is matched, so a link in that
  // place is returned itself, not followed.
  while (!names.empty() || (wantsDirectory && chain.back()->kind == disc::EntryKind::Symlink)) {
    const disc::Entry &last = *chain.back();
    // A link with more of the path after it (or a final "/") leads on, as
    // the system follows one: inside the tree only, and a loop ends.
    if (last.kind == disc::EntryKind::Symlink) {
      if (++hops > kMaxLinkHops) {
        out.entry = &last;
        return Resolve::NotFound;
      }
      const std::string target = last.linkTarget;
      // The link is taken off so that its target starts from the directory holding it, or from the
      // root if it begins with "/". At /A/link with "C" still to walk, the target "../B" makes the
      // names "..", "B", "C" and leads to /B/C.
      chain.pop_back();
      if (!target.empty() && target[0] == '/')
        chain.resize(1);
      SplitInto(target, names, true);
      continue;
    }
    const std::string name = std::move(names.front());
    names.pop_front();
    if (name.empty() || name == ".")
      continue;
    if (name == "..") {
      if (chain.size() > 1)
        chain.pop_back();
    } else {
      if (last.kind != disc::EntryKind::Directory) {
        // The entry that blocked the way is handed out with the failure; a name that is not found
        // below leaves out.entry as it was and is told through shown.
        out.entry = &last;
        return Resolve::NotADirectory;
      }
      const disc::Entry *child = FindChild(tree, last, name);
      if (!child) {
        // PathOf gives an empty path for the root, so the joining "/" is added only below it;
        // otherwise the text would start with "//".
        out.shown = "/" + (chain.size() > 1 ? tree.PathOf(last) + "/" : std::string()) + name;
        return Resolve::NotFound;
      }
      chain.push_back(child);
    }
    out.shown = chain.size() > 1 ? "/" + tree.PathOf(*chain.back()) : "/";
  }
  out.entry = chain.back();
  if (wantsDirectory && out.entry->kind != disc::EntryKind::Directory)
    return Resolve::NotADirectory;
  return Resolve::Ok;
}

// The results are views into path, so the caller's string must outlive them. "/A//B/" gives "A"
// and "B".
std::vector<std::string_view> PathNames(std::string_view path) {
  std::vector<std::string_view> names;
  size_t start = 0;
  while (start <= path.size()) {
    size_t end = path.find('/', start);
    if (end == std::string_view::npos)
      end = path.size();
    if (end > start)
      names.push_back(path.substr(start, end - start));
    start = end + 1;
  }
  return names;
}

void WalkTree(const disc::Tree &tree, const disc::Entry &start, const std::function<bool(const WalkStep &)> &visit,
              const std::function<void(const WalkStep &)> &leave) {
  struct Frame {
    std::vector<const disc::Entry *> children;
    size_t next = 0;
    WalkStep self;
  };
  std::vector<Frame> stack;
  // The frame of start lies at the bottom with an empty path, which keeps its children's paths
  // free of a leading "/" and makes their depth 0.
  stack.push_back(Frame{tree.Children(start), 0, WalkStep{&start, std::string(), 0}});
  while (!stack.empty()) {
    Frame &top = stack.back();
    if (top.next >= top.children.size()) {
      // The bottom frame belongs to start, which was never passed to visit and so gets no leave
      // call either.
      if (stack.size() > 1 && leave)
        leave(top.self);
      stack.pop_back();
      continue;
    }
    const disc::Entry *entry = top.children[top.next++];
    WalkStep step{entry, top.self.path.empty() ? entry->name : top.self.path + "/" + entry->name,
                  stack.size() - 1};
    // visit runs for files too, but its answer counts for directories alone. A directory it
    // declines gets no frame and therefore no leave.
    if (visit(step) && entry->kind == disc::EntryKind::Directory) {
      std::vector<const disc::Entry *> children = tree.Children(*entry);
      stack.push_back(Frame{std::move(children), 0, std::move(step)});  // top is invalid from here
    }
  }
}

namespace {
const size_t kPageSize = 4096;

// size bytes from a page boundary inside a new block that storage keeps.
char *PageAligned(std::unique_ptr<char[]> &storage, size_t size) {
  storage.reset(new char[size + kPageSize]);
  const uintptr_t at = (uintptr_t)storage.get();
  // The extra page leaves room for the shift: an address 100 bytes past a boundary moves on by
  // 3996. The outer remainder turns a shift of 4096 into 0 when the block is aligned already.
  return storage.get() + (kPageSize - at % kPageSize) % kPageSize;
}
}  // namespace

char *ReadBuffer::Data() {
  if (!data_)
    data_ = PageAligned(storage_, kSize);
  return data_;
}

const char *RunBuffer::Find(uint64_t offset, uint64_t size) const {
  // Written with subtractions because offset + size could wrap. With 500 bytes held from 1000,
  // offset 1200 and size 300 fit exactly, while size 301 gives null. A pointer returned is good
  // until the next Fill overwrites the bytes.
  if (held_ == 0 || offset < start_ || offset - start_ > held_ || size > held_ - (offset - start_))
    return nullptr;
  return data_ + (offset - start_);
}

void RunBuffer::Fill(const disc::Disc &disc, uint64_t offset, size_t size) {
  // Emptied first and set again after the last byte has arrived, so that a read failing halfway
  // cannot leave Find serving a mix of old and new bytes.
  held_ = 0;
  if (size == 0 || size > kSize)
    return;
  if (!data_)
    data_ = PageAligned(storage_, kSize);
  for (size_t done = 0; done < size;) {
    const int64_t n = disc.ReadImage(offset + done, data_ + done, size - done);
    // What the image does not give is read file by file, which says why.
    if (n <= 0)
      return;
    done += (size_t)n;
  }
  start_ = offset;
  held_ = size;
}

CopyStatus CopyEntryData(const disc::Tree &tree, const disc::Entry &file, ReadBuffer &buffer,
                         const std::function<bool(const char *, size_t)> &sink, uint64_t &copied, std::string *why) {
  char *data = buffer.Data();
  std::string damage;
  // Starts from the caller's copied, which is not reset here. If each read gives all it is asked
  // for, a 10 MiB file takes pieces of 4, 4 and 2 MiB.
  while (copied < file.size) {
    const size_t want = (size_t)std::min<uint64_t>(file.size - copied, ReadBuffer::kSize);
    std::string said;
    const int64_t got = tree.Read(file, copied, data, want, &said);
    // The sink comes before the count: when it refuses a piece, copied leaves that piece out.
    if (got > 0 && !sink(data, (size_t)got))
      return CopyStatus::SinkFailed;
    // A read of 0 bytes counts as a failure, since the size says more should follow, and it also
    // keeps the loop from running forever. The reason given is this read's own, even if damage was
    // met earlier.
    if (got <= 0) {
      if (why)
        *why = said;
      return CopyStatus::ShortRead;
    }
    // A read that gives bytes and a reason gave some from a damaged sector.
    if (!said.empty() && damage.empty())
      damage = said;
    copied += (uint64_t)got;
  }
  if (damage.empty())
    return CopyStatus::Ok;
  if (why)
    *why = damage;
  return CopyStatus::Damaged;
}

const disc::Entry *FollowLinks(const disc::Tree &tree, const disc::Entry &entry) {
  const disc::Entry *at = &entry;
  // ResolvePath leaves a link at the end of a path unfollowed, so a link leading to another link
  // takes one more turn. An entry that is no link is returned at once.
  for (int hop = 0; at && at->kind == disc::EntryKind::Symlink; hop++) {
    if (hop == kMaxLinkHops)
      return nullptr;
    const disc::Entry *parent = tree.Get(at->parent);
    if (!parent)
      return nullptr;
    const std::string &target = at->linkTarget;
    // A relative target is resolved from the link's directory: a link in DOCS to "A.TXT" becomes
    // "DOCS/A.TXT". One starting with "/" is used as it stands, from the tree's root.
    const std::string from = target.empty() || target[0] != '/' ? tree.PathOf(*parent) + "/" : std::string();
    Resolved r;
    at = ResolvePath(tree, from + target, r) == Resolve::Ok ? r.entry : nullptr;
  }
  return at;
}
