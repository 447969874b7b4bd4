#include "Commands.h"
#include "System.h"

bool ChoiceFrom(const Arguments &args, ImageChoice &choice, std::string &error) {
  choice.backend = args.Has("as-host") ? Backend::Host : Backend::View;
  choice.fs = args.Value("fs", "auto");
  choice.deleted = args.Has("deleted");
  if (!IsFileSystemWord(choice.fs)) {
    error = "--fs takes auto, udf, rockridge, joliet or iso9660, not " + Quoted(choice.fs);
    return false;
  }
  return true;
}

Progress::Mode ProgressModeOf(const Arguments &args) {
  if (args.Has("no-progress"))
    return Progress::Never;
  if (args.Has("progress"))
    return Progress::Always;
  return StderrIsTerminal() ? Progress::WhenLong : Progress::Never;
}

int OpenForCommand(const Arguments &args, OpenedImage &image, bool allowUnserved) {
  ImageChoice choice;
  std::string why;
  ChoiceFrom(args, choice, why);  // checked before the command ran
  const std::string &path = args.operands[0];
  PassProgressLine line;
  choice.progress = [&line](uint64_t done, uint64_t total) { line.At(done, total); };
  const OpenStatus status = OpenImage(path, choice, image, why);
  line.Done();
  switch (status) {
    case OpenStatus::Ok:
      return kExitOk;
    case OpenStatus::NotServed:
      if (allowUnserved)
        return kExitOk;
      ReportError("cannot read image " + Quoted(path) + ": " + why);
      return kExitBadImage;
    case OpenStatus::CannotOpen:
    case OpenStatus::NoFileSystem:
      break;
  }
  ReportError("cannot open image " + Quoted(path) + ": " + why);
  return kExitBadImage;
}

int ResolveForCommand(const disc::Tree &tree, const std::string &path, Resolved &out) {
  switch (ResolvePath(tree, path, out)) {
    case Resolve::Ok:
      return kExitOk;
    case Resolve::NotFound:
      ReportError("no such file or directory in the image: " + Quoted(out.shown));
      return kExitNoPath;
    case Resolve::NotADirectory:
      break;
  }
  ReportError("not a directory in the image: " + Quoted(out.shown));
  return kExitNoPath;
}

int OpenSelected(const Arguments &args, SelectedImage &out) {
  const int status = OpenForCommand(args, out.image);
  if (status != kExitOk)
    return status;
  out.partly = out.selection.Select(*out.image.tree,
                                    std::vector<std::string>(args.operands.begin() + 1, args.operands.end()),
                                    args.Values("exclude"));
  return out.selection.Tops().empty() ? out.partly : kExitOk;
}

// Held here, the disc stays reachable, so leak checkers see no leak
// (volatile: a store nothing reads would otherwise be dropped).
static disc::Disc *volatile keptUntilExit = nullptr;

void KeepUntilExit(OpenedImage &image) { keptUntilExit = image.disc.release(); }
