// cat: a file's bytes to standard output.
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "CommandSupport.h"
#include "Commands.h"
#include "Console.h"
#include "ExitCode.h"
#include "FileData.h"
#include "Report.h"

// Nothing goes to standard output until the target is known to be a file that opens, so the
// earlier failures leave it empty.
int RunCat(const Arguments &args) {
  Image image;
  Target target;
  const int status = OpenImageAndTarget(args, image, target);
  if (status != kExitOk)
    return status;
  if (target.isRoot || target.info.isDir) {
    ReportError("a directory, not a file: " + Quoted(target.shown));
    return kExitNoPath;
  }
  File file = target.dir.OpenFile(image.LookupName(target.info.name));
  if (!file) {
    ReportError("the image will not open " + Quoted(target.shown));
    return kExitFailure;
  }
  const long long size = file.Size();
  // Whole 4 MiB blocks go out in one write each, not a buffer's worth first.
  std::setvbuf(stdout, nullptr, _IONBF, 0);
  ReadBuffer buffer;
  long long copied = 0;
  switch (CopyFileData(file, size, buffer, WriteStdout, copied)) {
    case CopyStatus::Ok:
      return FinishStdout(kExitOk);
    // The bytes read so far are kept and the output is still finished, but the exit status tells
    // the caller that it is incomplete.
    case CopyStatus::ShortRead:
      ReportError("read " + std::to_string(copied) + " of the " + std::to_string(size) + " bytes of " +
                  Quoted(target.shown) + ": the image ends or is damaged there");
      return FinishStdout(kExitFailure);
    // Leaves the switch for the message below, which needs errno as the failed write left it; a
    // call added in between could change it.
    case CopyStatus::SinkFailed:
      break;
  }
  ReportError(std::string("cannot write to standard output: ") + std::strerror(errno));
  return kExitFailure;
}
