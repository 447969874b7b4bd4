/*
 * Tests the view's answers against each other rather than against known contents. DriveView checks
 * each tree's served flag and reason, walks the trees that exist, then reads the start of each
 * boot image. Both openers end in DriveView, and an image that fails to open gives a default
 * record with opened false and no faults. Breaks gather in one ViewDrive passed down by reference.
 */
#include "DiscDrive.h"

namespace disc_test {

using namespace disc;

namespace {

// Reads at both ends of a file are enough to reach every decoder's
// bounds without reading whole large files.
const size_t kReadSize = 4096;
const uint64_t kMaxEntries = (uint64_t)1 << 28;

// Names as recorded may hold what no path can name.
bool IsPathName(const std::string &name) {
  return !name.empty() && name != "." && name != ".." && name.find('/') == std::string::npos;
}

// Keeps the first eight faults, so a badly damaged image cannot fill memory with messages.
void Fault(ViewDrive &r, const std::string &what) {
  if (r.faults.size() < 8)
    r.faults.push_back(what);
}

void ReadAt(const Tree &tree, const Entry &e, uint64_t offset, ViewDrive &r) {
  char buffer[kReadSize];
  const int64_t n = tree.Read(e, offset, buffer, sizeof buffer);
  // Guards the unsigned subtraction: an offset past the end leaves 0 rather than a huge number. A
  // negative count is a failed read, which is no fault here.
  const uint64_t left = offset < e.size ? e.size - offset : 0;
  if (n > (int64_t)sizeof buffer || (n >= 0 && (uint64_t)n > left))
    Fault(r, tree.PathOf(e) + ": read past its size");
}

void DriveTree(const Tree &tree, ViewDrive &r) {
  // Each directory, and whether every name on its path can be a path's.
  std::vector<std::pair<const Entry *, bool>> stack = {{&tree.Root(), true}};
  uint64_t seen = 0;
  while (!stack.empty()) {
    const Entry *dir = stack.back().first;
    const bool addressable = stack.back().second;
    stack.pop_back();
    const std::vector<const Entry *> children = tree.Children(*dir);
    if (children.size() != dir->childCount)
      Fault(r, tree.PathOf(*dir) + ": child count differs from its children");
    for (const Entry *e : children) {
      // Tables hold each entry once, so a walk sees no more than they hold.
      if (++seen > kMaxEntries || e->parent != dir->id || tree.Get(e->id) != e) {
        Fault(r, "entries do not link back to their parent");
        return;
      }
      // One name no path can hold makes everything below it unaddressable, so the lookup is
      // skipped there while links and reads are still checked.
      const bool reachable = addressable && IsPathName(e->name);
      // Names are compared below rather than ids, so a sibling of the same name may answer.
      const Entry *found = reachable ? tree.Find(tree.PathOf(*e)) : nullptr;
      if (reachable && (!found || found->name != e->name))
        Fault(r, tree.PathOf(*e) + ": not found by its own path");
      if (e->kind == EntryKind::Directory) {
        stack.push_back({e, reachable});
      } else if (e->kind == EntryKind::File) {
        ReadAt(tree, *e, 0, r);
        // A 10000-byte file is read at 0 and at 5904; up to 4096 bytes the first read covers it.
        if (e->size > kReadSize)
          ReadAt(tree, *e, e->size - kReadSize, r);
      }
    }
  }
  r.entries += seen;
}

}  // namespace

ViewDrive DriveView(const Disc &disc) {
  ViewDrive r;
  r.opened = true;
  for (const TreeInfo &info : disc.Trees()) {
    const Tree *tree = disc.GetTree(info.kind);
    if (info.served != (tree != nullptr))
      Fault(r, std::string(TreeKindName(info.kind)) + ": served flag disagrees with the tree");
    if (!info.served && info.reason.empty())
      Fault(r, std::string(TreeKindName(info.kind)) + ": refused without a reason");
    if (tree)
      DriveTree(*tree, r);
  }
  if (disc.DefaultTree() == nullptr && !disc.Trees().empty())
    for (const TreeInfo &info : disc.Trees())
      if (info.served)
        Fault(r, "a tree is served but there is no default tree");
  for (const BootEntry &e : disc.BootEntries()) {
    char buffer[kReadSize];
    const int64_t n = disc.ReadBoot(e, 0, buffer, sizeof buffer);
    if (n > (int64_t)e.size)
      Fault(r, "boot image read past its size");
  }
  return r;
}

ViewDrive DriveViewBytes(const uint8_t *data, size_t size) {
  std::unique_ptr<Disc> d = Disc::OpenMemory(data, size);
  return d ? DriveView(*d) : ViewDrive();
}

ViewDrive DriveViewFile(const std::string &path) {
  std::unique_ptr<Disc> d = Disc::Open(path);
  return d ? DriveView(*d) : ViewDrive();
}

}  // namespace disc_test
