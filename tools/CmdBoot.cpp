// boot: the El Torito boot image to a file or to standard output.
#include <memory>
#include <new>
#include <string>

#include "CommandSupport.h"
#include "Commands.h"
#include "Console.h"
#include "ExitCode.h"
#include "OutputTree.h"
#include "Report.h"

int RunBoot(const Arguments &args) {
  if (!args.Has("output")) {
    ReportError("boot: -o FILE is required (see dvd-image boot --help)");
    return kExitUsage;
  }
  Image image;
  const int status = OpenImage(args.operands[0], image);
  if (status != kExitOk)
    return status;
  if (image.Kind() == FileSystemKind::Udf) {
    ReportError("no boot image available: UDF serves this image, and El Torito is read through ISO 9660 only");
    return kExitFailure;
  }
  const long long size = dvd_image_GetBootImageSize(image.Handle());
  if (!dvd_image_IsoCanBoot(image.Handle()) || size <= 0) {
    ReportError(dvd_image_IsoCanBoot(image.Handle()) ? "the image has a boot record but no boot image entry"
                                                     : "the image is not bootable (no El Torito boot record)");
    return kExitFailure;
  }
  // The size is bounded by the image file, but a hard-disk emulation image
  // may still be more than this machine can hold at once.
  std::unique_ptr<unsigned char[]> data(new (std::nothrow) unsigned char[(size_t)size]);
  if (!data || (unsigned long long)size != (size_t)size) {
    ReportError("the boot image is too large to hold in memory: " + std::to_string(size) + " bytes");
    return kExitFailure;
  }
  if (dvd_image_GetBootImage(image.Handle(), data.get()) != size) {
    ReportError("cannot read the boot image: the image ends or is damaged there");
    return kExitFailure;
  }
  const std::string out = args.Value("output");
  if (out == "-")
    return FinishStdout(WriteStdout(data.get(), (size_t)size) ? kExitOk : kExitFailure);
  const WriteStatus s = WriteFileAtPath(out, reinterpret_cast<const char *>(data.get()), (size_t)size,
                                        args.Has("force"));
  if (!s.ok()) {
    ReportError(Quoted(out) + ": " + s.why);
    return kExitFailure;
  }
  return kExitOk;
}
