/*
 * Decides the output names of selected entries and of what lies below them. WrittenLayout names
 * the selected entries and, with patterns, the directories above them; it keeps claims and results
 * across calls, so the order of Place calls settles which of two equal names wins. WalkWritten
 * names what lies below one directory, with fresh claims for each directory it enters.
 */
#include "WrittenLayout.h"

const std::string &WrittenLayout::NameOf(const disc::Entry &entry, const std::string &shown) {
  auto found = names_.find(entry.id);
  if (found != names_.end())
    return found->second;
  // Path operands all land in the target, whatever holds them.
  const disc::EntryId home = patterned_ ? entry.parent : disc::kRootId;
  // Without patterns, /a/x and /b/x both claim "x" in the target and the second is skipped; with
  // patterns they claim in a and b, and both keep it.
  WrittenName written = NameToWrite(entry.name, claims_[home]);
  if (written.outcome != WrittenName::Keep && said_)
    said_(entry, shown, written);
  return names_[entry.id] = std::move(written.name);
}

bool WrittenLayout::Place(const Selected &top, std::vector<Step> &steps) {
  steps.clear();
  if (top.entry == &tree_.Root())
    return true;
  std::vector<const disc::Entry *> chain{top.entry};
  if (patterned_)
    for (const disc::Entry *up = tree_.Get(top.entry->parent); up && up != &tree_.Root();
         up = tree_.Get(up->parent))
      chain.insert(chain.begin(), up);
  for (const disc::Entry *e : chain) {
    const std::string &name = NameOf(*e, e == top.entry ? top.shown : "/" + tree_.PathOf(*e));
    // An empty name is how NameOf reports a skip; steps then holds just the directories before it.
    if (name.empty())
      return false;
    steps.push_back(Step{e, name});
  }
  return true;
}

void WalkWritten(const disc::Tree &tree, const disc::Entry &dir, const Selection &selection,
                 const WrittenLayout::Said &said,
                 const std::function<void(const disc::Entry &, const std::string &, const std::string &)> &visit) {
  struct Frame {
    std::vector<std::pair<const disc::Entry *, std::string>> named;
    size_t next;
    std::string written, path;  // the directory's, with a trailing "/" unless empty
  };
  const auto frameOf = [&](const disc::Entry &d, std::string written, std::string path) {
    Frame f{{}, 0, std::move(written), std::move(path)};
    NameClaims claims;
    for (const disc::Entry *child : tree.Children(d)) {
      const std::string path = f.path + child->name;
      // Excluded entries are passed over before claiming, so they cannot push a later entry of the
      // same name aside.
      if (selection.HasExcludes() && selection.Excluded(*child, path))
        continue;
      WrittenName w = NameToWrite(child->name, claims);
      if (w.outcome != WrittenName::Keep && said)
        said(*child, "/" + path, w);
      if (w.outcome != WrittenName::Skip)
        f.named.emplace_back(child, std::move(w.name));
    }
    return f;
  };
  const std::string top = &dir == &tree.Root() ? std::string() : tree.PathOf(dir) + "/";
  std::vector<Frame> stack;
  stack.push_back(frameOf(dir, std::string(), top));
  while (!stack.empty()) {
    Frame &f = stack.back();
    if (f.next == f.named.size()) {
      stack.pop_back();
      continue;
    }
    const auto &n = f.named[f.next++];
    // Copies, since the push below may move the frames that f refers to.
    const std::string written = f.written + n.second;
    const std::string path = f.path + n.first->name;
    visit(*n.first, written, path);
    if (n.first->kind == disc::EntryKind::Directory)
      stack.push_back(frameOf(*n.first, written + "/", path + "/"));  // f is invalid from here
  }
}
