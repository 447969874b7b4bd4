/*
 * Walks a directory tree depth first and tells a visitor about each entry. The open directories
 * are kept on a stack of its own instead of in recursive calls. Enter comes before a directory's
 * children and Leave after them, but Leave comes only if the directory opened and Enter returned
 * true.
 */
#include "TreeWalk.h"

#include <utility>
#include <vector>

namespace {

struct Frame {
  Dir dir;  // empty for the start, which the caller holds
  ChildInfo info;
  std::string path;
  int count = 0;
  int next = 0;
};

std::string Join(const std::string &parent, const std::string &name) {
  return parent.empty() ? name : parent + "/" + name;
}

}  // namespace

void WalkTree(const Image &image, const Dir &start, WalkVisitor &visitor) {
  std::vector<Frame> stack;
  stack.emplace_back();
  stack.back().count = start.ChildCount();

  while (!stack.empty()) {
    Frame &top = stack.back();
    if (top.next >= top.count) {
      if (stack.size() > 1) {
        // With this frame still on the stack, size - 2 is the depth that Enter was given.
        WalkEntry done{&top.info, top.path, stack.size() - 2, &top.dir, nullptr};
        visitor.Leave(done);
      }
      stack.pop_back();
      continue;
    }
    const Dir &here = stack.size() == 1 ? start : top.dir;
    // Advanced first, so an entry that cannot be listed is passed over and not tried again.
    const int index = top.next++;
    ChildInfo info;
    if (!here.Child(index, info)) {
      visitor.Unlisted(top.path, index);
      continue;
    }
    const std::string path = Join(top.path, info.name);
    const size_t depth = stack.size() - 1;
    if (info.isDir) {
      Dir dir = here.OpenDir(image.LookupName(info.name));
      WalkEntry entry{&info, path, depth, &dir, nullptr};
      if (visitor.Enter(entry) && dir) {
        Frame frame;
        // Counted before dir is moved away.
        frame.count = dir.ChildCount();
        frame.dir = std::move(dir);
        frame.info = std::move(info);
        frame.path = path;
        stack.push_back(std::move(frame));  // top is invalid from here
      }
    } else if (visitor.WantsFiles()) {
      File file = here.OpenFile(image.LookupName(info.name));
      WalkEntry entry{&info, path, depth, nullptr, &file};
      visitor.Enter(entry);
    } else {
      WalkEntry entry{&info, path, depth, nullptr, nullptr};
      visitor.Enter(entry);
    }
  }
}
