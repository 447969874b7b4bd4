// ls and tree: one directory, or everything below it.
#include <cstdio>
#include <string>
#include <vector>

#include "Commands.h"
#include "Format.h"
#include "System.h"
#include "Text.h"

namespace {

enum class Layout { Names, Indented, Paths };

struct ListStyle {
  bool recursive = false;
  bool longForm = false;
  bool human = false;
  bool utc = false;
  bool json = false;
  char end = '\n';  // after each --paths line
  Layout layout = Layout::Names;
};

// "drwxr-xr-x -        4096 2024-05-01 12:30:45 " and the like: mode,
// hidden flag, size and date, to stand before the name.
std::string LongColumns(const disc::Entry &e, const ListStyle &style) {
  std::string size = "-";
  if (e.kind != disc::EntryKind::Directory) {
    // A link's size is its target's length, as ls shows it.
    const uint64_t bytes = e.kind == disc::EntryKind::Symlink && e.size == 0 ? e.linkTarget.size() : e.size;
    size = style.human ? ShortHumanBytes(bytes) : std::to_string(bytes);
  }
  const std::string date = FormatDate(e.modified, style.utc);
  std::string line = ModeText(e);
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
  Lister(const disc::Tree &tree, const ListStyle &style, JsonWriter &json)
      : tree_(tree), style_(style), json_(json), terminal_(StdoutIsTerminal()) {}

  void One(const disc::Entry &e) { Print(e, 0, false); }

  // Depth first in recorded order, without recursion, so that a deep tree
  // costs heap and not stack.
  void Below(const disc::Entry &top) {
    struct Frame {
      std::vector<const disc::Entry *> children;
      size_t next;
      size_t prefixLength;  // of prefix_, for this directory's children
      bool prefixQuoted;    // its path needs quoting on a terminal
    };
    std::vector<Frame> stack;
    stack.push_back(Frame{tree_.Children(top), 0, 0, false});
    while (!stack.empty()) {
      Frame &frame = stack.back();
      if (frame.next == frame.children.size()) {
        stack.pop_back();
        continue;
      }
      const disc::Entry &e = *frame.children[frame.next++];
      prefix_.resize(frame.prefixLength);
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
        WriteStdout(LongColumns(e, style_));
      if (style_.layout == Layout::Indented)
        Indent(2 * (depth + 1));
      WriteName(e.name);
      if (e.kind == disc::EntryKind::Directory) {
        WriteStdout('/');
      } else if (e.kind == disc::EntryKind::Symlink && style_.longForm) {
        WriteStdout(" -> ", 4);
        WriteName(e.linkTarget);
      }
      WriteStdout('\n');
    }
  }

  void WriteName(std::string_view name) {
    if (terminal_ && NeedsTerminalQuoting(name))
      WriteStdout(TerminalQuoted(name));
    else
      WriteStdout(name);
  }

  static void Indent(size_t width) {
    static const char kSpaces[] = "                                                                ";
    for (; width > sizeof kSpaces - 1; width -= sizeof kSpaces - 1)
      WriteStdout(kSpaces, sizeof kSpaces - 1);
    WriteStdout(kSpaces, width);
  }

  const disc::Tree &tree_;
  const ListStyle &style_;
  JsonWriter &json_;
  const bool terminal_;
  std::string prefix_;  // the listed directory's path below the start, with its "/"
};

int RunListing(const Arguments &args, ListStyle style) {
  OpenedImage image;
  Resolved target;
  const int status = OpenImageAndPath(args, image, target);
  if (status != kExitOk)
    return status;
  const disc::Tree &tree = *image.tree;
  const disc::Entry &top = *target.entry;
  const bool isDir = top.kind == disc::EntryKind::Directory;

  JsonWriter json;
  if (style.json) {
    json.BeginObject();
    json.Key("path");
    json.String(target.shown);
    json.Key("entries");
    json.BeginArray();
  } else if (style.layout == Layout::Indented) {
    const std::string shown = Shown(target.shown);
    WriteStdout(target.shown == "/" ? "/\n" : shown + (isDir ? "/\n" : "\n"));
  }
  const size_t leftOut = isDir ? SayLeftOut(image, top) : 0;
  Lister lister(tree, style, json);
  if (isDir)
    lister.Below(top);
  else
    lister.One(top);
  if (style.json) {
    json.EndArray();
    json.EndObject();
    json.Finish();
  }
  KeepUntilExit(image);
  return FinishStdout(leftOut > 0 ? kExitFailure : kExitOk);
}

}  // namespace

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
  if (args.Has("null")) {
    if (style.layout != Layout::Paths) {
      ReportError("tree: -0 goes with --paths (see dvd-image tree --help)");
      return kExitUsage;
    }
    style.end = '\0';
  }
  return RunListing(args, style);
}
