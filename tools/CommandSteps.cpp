/*
 * Turns a command's parsed arguments into an opened image and the entries to work on, reporting
 * each failure and handing back the exit status for it. ChoiceFrom checks the options and fills an
 * ImageChoice; OpenForCommand builds that choice again and opens the image with it. OpenSelected
 * goes one step further and resolves the remaining operands into a Selection. SayLeftOut and
 * ResolveForCommand both read the tree's list of skipped entries, so that damage on the disc is
 * told apart from a path that was never there.
 */
#include "Commands.h"
#include "System.h"

// Stops at the first bad option and leaves its message in error; choice may then be partly filled.
bool ChoiceFrom(const Arguments &args, ImageChoice &choice, std::string &error) {
  choice.backend = args.Has("as-host") ? Backend::Host : Backend::View;
  choice.fs = args.Value("fs", "auto");
  choice.open.deleted = args.Has("deleted");
  if (!IsFileSystemWord(choice.fs)) {
    error = "--fs takes auto, udf, rockridge, joliet or iso9660, not " + Quoted(choice.fs);
    return false;
  }
  if (!OpenOptionsFrom(args, choice.open, error))
    return false;
  // Tested after the numbers are parsed, so a malformed --track is reported as such even together
  // with --as-host.
  if (choice.backend == Backend::Host && AsksForPlace(args)) {
    error = "--as-host reads the image as the exports do, without --session, --track or --sector";
    return false;
  }
  return true;
}

bool AsksForPlace(const Arguments &args) { return args.Has("session") || args.Has("track") || args.Has("sector"); }

bool OpenOptionsFrom(const Arguments &args, disc::OpenOptions &options, std::string &error) {
  // A number of at most ten digits: no count from the command line is
  // larger than a disc's blocks.
  const auto number = [&](const char *name, uint64_t least, uint64_t &out) {
    const std::string v = args.Value(name);
    bool ok = !v.empty() && v.size() <= 10 && v.find_first_not_of("0123456789") == std::string::npos;
    // Only digits reach stoull, and ten of them fit in 64 bits, so it cannot throw. The range is
    // tested separately: 4294967296 has ten digits but is one past the limit, and "-1" already
    // fails on its sign.
    out = ok ? std::stoull(v) : 0;
    ok = ok && out >= least && out <= 0xFFFFFFFFull;
    if (!ok)
      error = std::string("--") + name + " takes a number" + (least ? " from 1" : "") + ", not " + Quoted(v);
    return ok;
  };
  uint64_t n = 0;
  if (args.Has("session")) {
    if (!number("session", 1, n))
      return false;
    // The cast loses nothing, since number accepts at most 0xFFFFFFFF.
    options.session = (unsigned)n;
  }
  if (args.Has("track")) {
    if (!number("track", 1, n))
      return false;
    options.track = (unsigned)n;
  }
  if (args.Has("sector")) {
    if (!number("sector", 0, n))
      return false;
    options.sector = (int64_t)n;
  }
  return true;
}

namespace {

// Said once, whatever the command.
void SayTruncated(OpenedImage &image, const std::string &path) {
  const std::string truncation = Truncation(image);
  if (!truncation.empty())
    ReportError("image " + Quoted(path) + " is truncated: " + truncation);
}

}  // namespace


// --no-progress wins when both options are given. With neither, a line appears only on a terminal,
// so redirected error output stays free of it.
Progress::Mode ProgressModeOf(const Arguments &args) {
  if (args.Has("no-progress"))
    return Progress::Never;
  if (args.Has("progress"))
    return Progress::Always;
  return StderrIsTerminal() ? Progress::WhenLong : Progress::Never;
}

// Needs at least one operand. With allowUnserved, kExitOk does not promise a served tree, so such
// a caller must cope with an image without one.
int OpenForCommand(const Arguments &args, OpenedImage &image, bool allowUnserved) {
  ImageChoice choice;
  std::string why;
  ChoiceFrom(args, choice, why);  // checked before the command ran
  const std::string &path = args.operands[0];
  PassProgressLine line;
  choice.open.progress = [&line](uint64_t done, uint64_t total) { line.At(done, total); };
  const OpenStatus status = OpenImage(path, choice, image, why);
  // The progress line is ended before anything is reported, on success and failure alike.
  line.Done();
  switch (status) {
    case OpenStatus::Ok:
      SayTruncated(image, path);
      return kExitOk;
    case OpenStatus::NotServed:
      if (allowUnserved) {
        SayTruncated(image, path);
        return kExitOk;
      }
      {
        const std::string truncation = Truncation(image);
        ReportError("cannot read image " + Quoted(path) + ": " + why +
                    (truncation.empty() ? std::string() : " (the image is truncated: " + truncation + ")"));
      }
      return kExitBadImage;
    case OpenStatus::CannotOpen:
    case OpenStatus::NoFileSystem:
      break;
  }
  ReportError("cannot open image " + Quoted(path) + ": " + why);
  return kExitBadImage;
}

// Compares each skipped path with the selected directories as a prefix. The trailing "/" matters:
// "a/" covers "a/b" but not "ab/c". The root becomes an empty prefix, which matches every path.
size_t SayLeftOut(OpenedImage &image, const std::vector<Selected> &tops) {
  const disc::TreeInfo *info = image.Info();
  if (!info || info->skipped.empty())
    return 0;
  std::vector<std::string> below;  // each directory's path with its "/"
  for (const Selected &top : tops)
    if (top.entry->kind == disc::EntryKind::Directory)
      below.push_back(top.entry == &image.tree->Root() ? std::string() : image.tree->PathOf(*top.entry) + "/");
  if (below.empty())
    return 0;
  // Each is "path: reason", the path from the root; a path the tree still
  // finds is an entry kept (a file whose reads fail), not one left out.
  size_t count = 0;
  for (const std::string &skipped : info->skipped) {
    const size_t colon = skipped.find(": ");
    if (colon == std::string::npos)
      continue;
    // Paths in the tree are compared without a leading "/", so "/a/b: reason" and "a/b: reason"
    // both give "a/b".
    const size_t from = skipped[0] == '/' ? 1 : 0;
    const std::string path = skipped.substr(from, colon - from);
    // A flag rather than a count, so an entry below two overlapping selections is counted once.
    bool inside = false;
    for (const std::string &b : below)
      inside = inside || path.compare(0, b.size(), b) == 0;
    if (inside && !image.tree->Find(path))
      count++;
  }
  if (count > 0)
    ReportError(std::to_string(count) + (count == 1 ? " entry" : " entries") + " of the " +
                TreeTitle(info->kind) + " tree left out" +
                (below.size() == 1 && !below[0].empty() ? " below " + Quoted("/" + below[0]) : std::string()) +
                " (dvd-image info --verbose lists them with their reasons)");
  return count;
}

int ResolveForCommand(const disc::Tree &tree, const std::string &path, Resolved &out, const disc::TreeInfo *info) {
  switch (ResolvePath(tree, path, out)) {
    case Resolve::Ok:
      return kExitOk;
    case Resolve::NotFound:
      // An entry the tree left out is there on the disc, just not readable.
      if (info) {
        // Drops the leading "/" of shown and adds the separator, so "/a/b" looks for "a/b: " and
        // does not match a skipped "a/bc: ...".
        const std::string at = out.shown.substr(1) + ": ";
        for (const std::string &skipped : info->skipped)
          if (skipped.compare(0, at.size(), at) == 0) {
            ReportError(Quoted(out.shown) + " was left out of the " + TreeTitle(info->kind) +
                        " tree: " + skipped.substr(at.size()));
            return kExitFailure;
          }
      }
      ReportError("no such file or directory in the image: " + Quoted(out.shown));
      return kExitNoPath;
    case Resolve::NotADirectory:
      break;
  }
  ReportError("not a directory in the image: " + Quoted(out.shown));
  return kExitNoPath;
}

// Returns a failure only when the command cannot go on. If some operands resolved and others did
// not, it returns kExitOk and the caller must end with out.partly.
int OpenSelected(const Arguments &args, SelectedImage &out) {
  const int status = OpenForCommand(args, out.image);
  if (status != kExitOk)
    return status;
  out.partly = out.selection.Select(*out.image.tree,
                                    std::vector<std::string>(args.operands.begin() + 1, args.operands.end()),
                                    args.Values("exclude"), out.image.Info());
  return out.selection.Tops().empty() ? out.partly : kExitOk;
}

// Held here, the disc stays reachable, so leak checkers see no leak
// (volatile: a store nothing reads would otherwise be dropped).
static disc::Disc *volatile keptUntilExit = nullptr;

// Ownership leaves image here: image.disc is null afterwards, and the disc is not destroyed when
// image is.
void KeepUntilExit(OpenedImage &image) { keptUntilExit = image.disc.release(); }
