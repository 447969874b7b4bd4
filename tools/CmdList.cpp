// ls and tree: one directory, or everything below it.
#include <cstdio>
#include <string>

#include "CommandSupport.h"
#include "Commands.h"
#include "Console.h"
#include "EntryFacts.h"
#include "ExitCode.h"
#include "Report.h"
#include "TreeWalk.h"

namespace {

enum class Layout { Names, Indented, Paths };

struct ListStyle {
  bool recursive = false;
  bool longForm = false;
  bool json = false;
  Layout layout = Layout::Names;
};

class Lister : public WalkVisitor {
 public:
  Lister(const ListStyle &style, const std::string &base, JsonWriter &json)
      : style_(style), base_(base), json_(json) {}

  bool Enter(WalkEntry &entry) override {
    const EntryFacts facts = FactsOf(entry);
    if (!facts.opened && (entry.info->isDir || WantsFiles())) {
      ReportError("the image will not open " + Quoted(base_ + entry.path));
      failed_ = true;
    }
    Print(facts, entry.path, entry.depth);
    return style_.recursive;
  }

  // Names alone need no file handles: sizes and dates do.
  bool WantsFiles() const override { return style_.longForm || style_.json; }

  void Unlisted(const std::string &dirPath, int index) override {
    ReportError("entry " + std::to_string(index) + " of " + Quoted(base_ + dirPath) + " cannot be listed");
    failed_ = true;
  }

  void Print(const EntryFacts &facts, const std::string &path, size_t depth) {
    if (style_.json) {
      WriteJsonEntry(json_, facts, style_.recursive ? &path : nullptr);
      return;
    }
    std::string line;
    if (style_.layout == Layout::Paths) {
      line = path;
    } else {
      if (style_.longForm)
        line = LongColumns(facts);
      if (style_.layout == Layout::Indented)
        line += std::string(2 * (depth + 1), ' ');
      line += ShownName(facts);
    }
    line += '\n';
    WriteStdout(line.data(), line.size());
  }

  bool Failed() const { return failed_; }

 private:
  const ListStyle &style_;
  std::string base_;  // prefix of paths in messages
  JsonWriter &json_;
  bool failed_ = false;
};

int RunListing(const Arguments &args, ListStyle style) {
  Image image;
  Target target;
  const int status = OpenImageAndTarget(args, image, target);
  if (status != kExitOk)
    return status;

  JsonWriter json(stdout);
  if (style.json) {
    json.BeginObject();
    json.Key("path");
    json.String(target.shown);
    json.Key("entries");
    json.BeginArray();
  } else if (style.layout == Layout::Indented) {
    const std::string head = target.shown == "/" ? "/\n" : target.shown + (target.info.isDir ? "/\n" : "\n");
    WriteStdout(head.data(), head.size());
  }

  const bool isFile = !target.isRoot && !target.info.isDir;
  const std::string base = isFile ? target.shown.substr(0, target.shown.rfind('/') + 1)
                                  : target.isRoot ? "/" : target.shown + "/";
  Lister lister(style, base, json);
  if (isFile) {
    File file = target.dir.OpenFile(image.LookupName(target.info.name));
    WalkEntry entry{&target.info, target.info.name, 0, nullptr, &file};
    lister.Enter(entry);
  } else {
    WalkTree(image, target.dir, lister);
  }

  if (style.json) {
    json.EndArray();
    json.EndObject();
    json.Finish();
  }
  return FinishStdout(lister.Failed() ? kExitFailure : kExitOk);
}

}  // namespace

int RunList(const Arguments &args) {
  ListStyle style;
  style.longForm = args.Has("long");
  style.json = args.Has("json");
  return RunListing(args, style);
}

int RunTree(const Arguments &args) {
  ListStyle style;
  style.recursive = true;
  style.longForm = args.Has("long");
  style.json = args.Has("json");
  style.layout = args.Has("paths") ? Layout::Paths : Layout::Indented;
  return RunListing(args, style);
}
