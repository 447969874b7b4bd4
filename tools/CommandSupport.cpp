/*
 * Opens an image and resolves a path inside it, reporting failures and returning the matching exit
 * status. OpenImageAndTarget runs both in that order, since resolving needs the open image.
 */
#include "CommandSupport.h"

#include "ExitCode.h"
#include "Report.h"
#include "TextCodec.h"

int OpenImage(const std::string &path, Image &image) {
  std::string why;
  if (image.Open(path, why) != OpenStatus::Ok) {
    ReportError("cannot open image " + Quoted(path) + ": " + why);
    return kExitBadImage;
  }
  return kExitOk;
}

int ResolveOperand(const Image &image, const std::string &path, Target &target) {
  // The path is converted from UTF-8 before it is split, so the split and the lookup both work on
  // ANSI names.
  switch (ResolveImagePath(image, SplitImagePath(Utf8ToAnsi(path)), target)) {
    case ResolveStatus::Ok:
      return kExitOk;
    case ResolveStatus::NotFound:
      ReportError("no such file or directory in the image: " + Quoted(target.shown));
      return kExitNoPath;
    case ResolveStatus::NotADirectory:
      ReportError("not a directory in the image: " + Quoted(target.shown));
      return kExitNoPath;
    // An entry that will not open counts as kExitFailure, which keeps it apart from a path that
    // names nothing.
    case ResolveStatus::CannotOpen:
      break;
  }
  ReportError("the image will not open " + Quoted(target.shown));
  return kExitFailure;
}

int OpenImageAndTarget(const Arguments &args, Image &image, Target &target) {
  const int status = OpenImage(args.operands[0], image);
  if (status != kExitOk)
    return status;
  return ResolveOperand(image, args.operands.size() > 1 ? args.operands[1] : "/", target);
}
