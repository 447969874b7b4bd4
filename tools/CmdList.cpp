// ls and tree: one directory, or everything below it.
#include <cstdio>
#include <string>

#include "Commands.h"
#include "Format.h"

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
  char line[128];
  std::snprintf(line, sizeof line, "%s %c %12s %-19s ", ModeText(e).c_str(), e.hidden ? 'h' : '-', size.c_str(),
                FormatDate(e.modified, style.utc).c_str());
  return line;
}

std::string ShownName(const disc::Entry &e, const ListStyle &style) {
  std::string name = Shown(e.name);
  if (e.kind == disc::EntryKind::Directory)
    name += "/";
  else if (e.kind == disc::EntryKind::Symlink && style.longForm)
    name += " -> " + Shown(e.linkTarget);
  return name;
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

void Print(const ListStyle &style, JsonWriter &json, const disc::Entry &e, const std::string &path, size_t depth) {
  if (style.json) {
    WriteJsonEntry(json, e, style.recursive ? &path : nullptr);
    return;
  }
  std::string line;
  if (style.layout == Layout::Paths) {
    line = style.end ? Shown(path) : path;
    line += style.end;
  } else {
    if (style.longForm)
      line = LongColumns(e, style);
    if (style.layout == Layout::Indented)
      line += std::string(2 * (depth + 1), ' ');
    line += ShownName(e, style) + "\n";
  }
  WriteStdout(line);
}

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
  if (!isDir) {
    Print(style, json, top, top.name, 0);
  } else {
    WalkTree(tree, top, [&](const WalkStep &step) {
      Print(style, json, *step.entry, step.path, step.depth);
      return style.recursive;
    });
  }
  if (style.json) {
    json.EndArray();
    json.EndObject();
    json.Finish();
  }
  return FinishStdout(kExitOk);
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
