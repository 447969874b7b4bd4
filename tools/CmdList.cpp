// ls and tree: one directory, or everything below it.
#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "Commands.h"
#include "Format.h"
#include "JsonWriter.h"
#include "Selection.h"
#include "System.h"
#include "Text.h"

namespace {

// Lists a directory of the image, or the whole tree below it, as names, indented names, full paths
// or JSON. RunList and RunTree only turn options into a ListStyle; RunListing opens the image,
// resolves the path and writes what surrounds the entries. Lister then visits the entries and
// sends each one through Print, the single place where the output form is chosen. Lister's path
// prefix is shared between the walk and Print, so the walk must set it before each entry is
// printed.
enum class Layout { Names, Indented, Paths };

// When json is set it wins over layout, longForm, human, utc and end, since both Print and
// RunListing test it first.
struct ListStyle {
  bool recursive = false;
  bool longForm = false;
  bool human = false;
  bool utc = false;
  bool json = false;
  char end = '\n';  // after each --paths line
  Layout layout = Layout::Names;
};

// "drwxr-xr-x   2 -         4096 2024-05-01 12:30:45 " and the like: mode,
// link count, hidden flag, size (a device's major and minor number) and
// date, to stand before the name.
std::string LongColumns(const disc::Entry &e, uint32_t links, const ListStyle &style) {
  std::string size = "-";
  if (e.kind == disc::EntryKind::BlockDevice || e.kind == disc::EntryKind::CharDevice) {
    size = std::to_string(e.device >> 32) + ", " + std::to_string(e.device & 0xFFFFFFFFu);
  } else if (e.kind != disc::EntryKind::Directory) {
    // A link's size is its target's length, as ls shows it.
    const uint64_t bytes = e.kind == disc::EntryKind::Symlink && e.size == 0 ? e.linkTarget.size() : e.size;
    size = style.human ? ShortHumanBytes(bytes) : std::to_string(bytes);
  }
  const std::string date = FormatDate(e.modified, style.utc);
  std::string line = ModeText(e);
  const std::string count = std::to_string(links);
  line.append(count.size() < 4 ? 4 - count.size() : 1, ' ');
  line += count;
  line += e.hidden ? " h " : " - ";
  if (size.size() < 12)
    line.append(12 - size.size(), ' ');
  line += size;
  line += ' ';
  line += date;
  if (date.size() < 19)
    line.append(19 - date.size(), ' ');
  line += ' ';
  return line;
}

void WriteJsonEntry(JsonWriter &json, const disc::Entry &e, const std::string *path) {
  json.BeginObject();
  if (path) {
    json.Key("path");
    json.String(*path);
  }
  json.Key("name");
  json.String(e.name);
  json.Key("type");
  json.String(KindKey(e.kind));
  json.Key("hidden");
  json.Bool(e.hidden);
  if (e.deleted) {
    json.Key("deleted");
    json.Bool(true);
  }
  if (e.kind != disc::EntryKind::Directory) {
    json.Key("size");
    json.Unsigned(e.size);
  }
  json.Key("date");
  json.Date(e.modified);
  if (e.hasMode) {
    char mode[8];
    std::snprintf(mode, sizeof mode, "%04o", (unsigned)e.mode);
    json.Key("mode");
    json.String(mode);
  }
  if (e.hasOwner) {
    json.Key("uid");
    json.Unsigned(e.uid);
    json.Key("gid");
    json.Unsigned(e.gid);
  }
  if (e.links) {
    json.Key("links");
    json.Unsigned(e.links);
  }
  if (e.kind == disc::EntryKind::BlockDevice || e.kind == disc::EntryKind::CharDevice) {
    json.Key("major");
    json.Unsigned(e.device >> 32);
    json.Key("minor");
    json.Unsigned(e.device & 0xFFFFFFFFu);
  }
  if (e.kind == disc::EntryKind::Symlink) {
    json.Key("target");
    json.String(e.linkTarget);
  }
  json.EndObject();
}

// The listing's lines, written straight into standard output's block: each
// directory's path is built once, and a name is looked at for quoting only
// where a terminal shows it.
class Lister {
 public:
  Lister(const disc::Tree &tree, const ListStyle &style, JsonWriter &json, const Selection &selection)
      : tree_(tree), style_(style), json_(json), selection_(selection), terminal_(StdoutIsTerminal()) {}

  // before: what stands before the names in paths (--paths, --json), with
  // its "/"; empty for paths relative to the listed directory.
  void One(const disc::Entry &e, const std::string &before = std::string()) {
    prefix_ = before;
    Print(e, 0, terminal_ && NeedsTerminalQuoting(before));
    prefix_.clear();
  }

  // Depth first in recorded order, without recursion, so that a deep tree
  // costs heap and not stack.
  void Below(const disc::Entry &top, const std::string &before = std::string()) {
    struct Frame {
      std::vector<const disc::Entry *> children;
      size_t next;
      size_t prefixLength;  // of prefix_, for this directory's children
      bool prefixQuoted;    // its path needs quoting on a terminal
    };
    std::vector<Frame> stack;
    prefix_ = before;
    const std::string fromRoot = &top == &tree_.Root() ? std::string() : tree_.PathOf(top) + "/";
    stack.push_back(Frame{tree_.Children(top), 0, prefix_.size(), terminal_ && NeedsTerminalQuoting(before)});
    while (!stack.empty()) {
      Frame &frame = stack.back();
      if (frame.next == frame.children.size()) {
        stack.pop_back();
        continue;
      }
      const disc::Entry &e = *frame.children[frame.next++];
      prefix_.resize(frame.prefixLength);
      if (selection_.HasExcludes() && selection_.Excluded(e, fromRoot + prefix_.substr(before.size()) + e.name))
        continue;
      const bool quoted = frame.prefixQuoted;
      Print(e, stack.size() - 1, quoted);
      if (style_.recursive && e.kind == disc::EntryKind::Directory) {
        prefix_ += e.name;
        prefix_ += '/';
        const bool below = quoted || (terminal_ && NeedsTerminalQuoting(e.name));
        stack.push_back(Frame{tree_.Children(e), 0, prefix_.size(), below});  // frame is invalid from here
      }
    }
  }

 private:
  void Print(const disc::Entry &e, size_t depth, bool prefixQuoted) {
    if (style_.json) {
      const std::string path = prefix_ + e.name;
      WriteJsonEntry(json_, e, style_.recursive ? &path : nullptr);
    } else if (style_.layout == Layout::Paths) {
      // -0 output is for programs: raw bytes even on a terminal.
      if (style_.end && terminal_ && (prefixQuoted || NeedsTerminalQuoting(e.name))) {
        WriteStdout(TerminalQuoted(prefix_ + e.name));
      } else {
        WriteStdout(prefix_);
        WriteStdout(e.name);
      }
      WriteStdout(style_.end);
    } else {
      if (style_.longForm)
        WriteStdout(LongColumns(e, LinkCount(e), style_));
      if (style_.layout == Layout::Indented)
        Indent(2 * (depth + 1));
      else if (!prefix_.empty())
        WriteName(prefix_);  // a file operand among several, by its path
      WriteName(e.name);
      if (e.kind == disc::EntryKind::Directory) {
        WriteStdout('/');
      } else if (e.kind == disc::EntryKind::Symlink && style_.longForm) {
        WriteStdout(" -> ", 4);
        WriteName(e.linkTarget);
      }
      // Only with --deleted: what was erased, told from what is there.
      if (e.deleted)
        WriteStdout("  (deleted)");
      WriteStdout('\n');
    }
  }

  // As recorded; where not, a directory's "." and its subdirectories' ".."
  // as a system counts them, and 1 for anything else.
  uint32_t LinkCount(const disc::Entry &e) const {
    if (e.links || e.kind != disc::EntryKind::Directory)
      return e.links ? e.links : 1;
    uint32_t links = 2;
    for (const disc::Entry *child : tree_.Children(e))
      links += child->kind == disc::EntryKind::Directory;
    return links;
  }

  void WriteName(std::string_view name) {
    if (terminal_ && NeedsTerminalQuoting(name))
      WriteStdout(TerminalQuoted(name));
    else
      WriteStdout(name);
  }

  static void Indent(size_t width) {
    static const char kSpaces[] = "                                                                ";
    // Whole blocks go out while the width exceeds one block, so the unsigned subtraction can't
    // wrap and the rest fits in kSpaces.
    for (; width > sizeof kSpaces - 1; width -= sizeof kSpaces - 1)
      WriteStdout(kSpaces, sizeof kSpaces - 1);
    WriteStdout(kSpaces, width);
  }

  const disc::Tree &tree_;
  const ListStyle &style_;
  JsonWriter &json_;
  const Selection &selection_;
  const bool terminal_;
  std::string prefix_;  // the listed directory's path below the start, with its "/"
};

// One top: a directory's entries (all below it for tree), or the entry
// alone. With several tops, paths start at the root so that they tell
// apart, and ls heads each directory with its path.
void ListOne(Lister &lister, JsonWriter &json, const ListStyle &style, const disc::Tree &tree, const Selected &top,
             bool several) {
  const bool isDir = top.entry->kind == disc::EntryKind::Directory;
  const disc::Entry *parent = tree.Get(top.entry->parent);
  const std::string before =
      several && parent && parent != &tree.Root() ? tree.PathOf(*parent) + "/" : std::string();
  if (style.json) {
    json.BeginObject();
    json.Key("path");
    json.String(top.shown);
    json.Key("entries");
    json.BeginArray();
  } else if (style.layout == Layout::Indented) {
    const std::string shown = Shown(top.shown);
    WriteStdout(top.shown == "/" ? "/\n" : shown + (isDir ? "/\n" : "\n"));
  } else if (several && isDir && style.layout == Layout::Names) {
    WriteStdout(Shown(top.shown) + ":\n");
  }
  if (!isDir) {
    lister.One(*top.entry, before);
  } else if (several && style.layout == Layout::Paths && parent) {
    lister.One(*top.entry, before);
    lister.Below(*top.entry, before + top.entry->name + "/");
  } else {
    lister.Below(*top.entry);
  }
  if (style.json) {
    json.EndArray();
    json.EndObject();
  }
}

int RunListing(const Arguments &args, ListStyle style) {
  SelectedImage in;
  if (const int status = OpenSelected(args, in))
    return status;
  OpenedImage &image = in.image;
  const Selection &selection = in.selection;
  const disc::Tree &tree = *image.tree;
  std::vector<Selected> tops = selection.Tops();
  const size_t leftOut = SayLeftOut(image, tops);
  const bool several = tops.size() > 1 || selection.Patterned();
  // Files first, then directories, as ls lists several operands; tree and
  // JSON keep the order given.
  if (several && style.layout == Layout::Names && !style.json)
    std::stable_partition(tops.begin(), tops.end(),
                          [](const Selected &t) { return t.entry->kind != disc::EntryKind::Directory; });
  JsonWriter json;
  Lister lister(tree, style, json, selection);
  if (several && style.json)
    json.BeginArray();
  bool first = true;
  for (const Selected &top : tops) {
    const bool isDir = top.entry->kind == disc::EntryKind::Directory;
    if (!first && style.layout != Layout::Paths && !style.json && (isDir || style.layout == Layout::Indented))
      WriteStdout('\n');
    first = false;
    ListOne(lister, json, style, tree, top, several);
  }
  if (several && style.json)
    json.EndArray();
  if (style.json)
    json.Finish();
  KeepUntilExit(image);
  return FinishStdout(std::max(in.partly, leftOut > 0 ? (int)kExitFailure : (int)kExitOk));
}

}  // namespace

// Leaves recursive false and layout at Names, so Below never pushes a second frame and only one
// level is shown.
int RunList(const Arguments &args) {
  ListStyle style;
  style.longForm = args.Has("long");
  style.human = args.Has("human-readable");
  style.utc = args.Has("utc");
  style.json = args.Has("json");
  return RunListing(args, style);
}

int RunTree(const Arguments &args) {
  ListStyle style;
  style.recursive = true;
  style.longForm = args.Has("long");
  style.human = args.Has("human-readable");
  style.utc = args.Has("utc");
  style.json = args.Has("json");
  style.layout = args.Has("paths") ? Layout::Paths : Layout::Indented;
  // Checked before the image is opened, so a wrong combination ends as a usage error without any
  // output. With --paths, each path then ends in a zero byte, which also turns off quoting in
  // Print.
  if (args.Has("null")) {
    if (style.layout != Layout::Paths) {
      ReportError("tree: -0 goes with --paths (see dvd-image tree --help)");
      return kExitUsage;
    }
    style.end = '\0';
  }
  return RunListing(args, style);
}
