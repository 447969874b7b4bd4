// info: what serves the image, its label and size, its boot image, and for
// ISO 9660 the primary volume descriptor.
#include <cstdio>
#include <cstring>
#include <string>

#include "ByteCount.h"
#include "CommandSupport.h"
#include "Commands.h"
#include "Console.h"
#include "DateFormat.h"
#include "ExitCode.h"
#include "JsonWriter.h"
#include "Report.h"
#include "TreeTotals.h"

namespace {

// Up to the first zero byte of a fixed-width field, without trailing spaces.
std::string FieldText(const char *field, size_t width) {
  std::string text(field, strnlen(field, width));
  const size_t end = text.find_last_not_of(' ');
  return end == std::string::npos ? std::string() : text.substr(0, end + 1);
}

std::string Label(const Image &image) {
  char label[256] = {};
  dvd_image_GetVolume(image.Handle(), label, (int)sizeof label - 1);
  if (image.Kind() == FileSystemKind::Udf)
    return std::string(label);
  return FieldText(label, sizeof label);
}

struct TextField {
  const char *title;
  const char *key;
  const char *field;
  size_t width;
};

struct DateField {
  const char *title;
  const char *key;
  const FILETIME *date;
};

struct Facts {
  FileSystemKind kind;
  std::string label;
  TreeTotals counts{"/"};
  bool bootable = false;
  long long bootSize = 0;
  bool hasDescriptor = false;
  ISOVolumeDiscriptor pvd{};
};

std::vector<TextField> TextFields(const ISOVolumeDiscriptor &d) {
  return {{"System", "systemId", d.SystemId, sizeof d.SystemId},
          {"Volume", "volumeId", d.VolumeId, sizeof d.VolumeId},
          {"Volume set", "volumeSetId", d.VolumeSetId, sizeof d.VolumeSetId},
          {"Publisher", "publisherId", d.PublisherId, sizeof d.PublisherId},
          {"Preparer", "dataPreparerId", d.DataPreparerId, sizeof d.DataPreparerId},
          {"Application", "applicationId", d.ApplicationId, sizeof d.ApplicationId}};
}

std::vector<DateField> DateFields(const ISOVolumeDiscriptor &d) {
  return {{"Created", "creationDate", &d.CreationTime},
          {"Modified", "modificationDate", &d.ModificationTime},
          {"Expires", "expirationDate", &d.ExpirationTime},
          {"Effective", "effectiveDate", &d.EffectiveTime}};
}

void Line(const char *title, const std::string &value) { std::printf("%-14s %s\n", (std::string(title) + ":").c_str(), value.c_str()); }

void PrintText(const Facts &f) {
  Line("File system", FileSystemName(f.kind));
  Line("Label", f.label);
  Line("Directories", std::to_string(f.counts.directories));
  Line("Files", std::to_string(f.counts.files));
  Line("Total size", std::to_string(f.counts.totalSize) + " bytes (" + HumanBytes(f.counts.totalSize) + ")");
  if (f.kind == FileSystemKind::Udf)
    Line("Bootable", "not known (El Torito is read through ISO 9660 only, and UDF serves this image)");
  else if (!f.bootable)
    Line("Bootable", "no");
  else
    Line("Bootable", "yes, boot image of " + std::to_string(f.bootSize) + " bytes");
  if (!f.hasDescriptor)
    return;
  for (const TextField &t : TextFields(f.pvd))
    Line(t.title, FieldText(t.field, t.width));
  Line("Volume space", std::to_string(f.pvd.VolumeSpaceSize) + " blocks of " +
                           std::to_string(f.pvd.LogicalBlockSize) + " bytes (" +
                           std::to_string((unsigned long long)f.pvd.VolumeSpaceSize * f.pvd.LogicalBlockSize) +
                           " bytes)");
  for (const DateField &d : DateFields(f.pvd))
    Line(d.title, FormatDate(*d.date));
}

void PrintJson(const Facts &f) {
  JsonWriter json(stdout);
  json.BeginObject();
  json.Key("fileSystem");
  json.String(FileSystemKey(f.kind));
  json.Key("label");
  json.String(f.label);
  json.Key("directories");
  json.Number((long long)f.counts.directories);
  json.Key("files");
  json.Number((long long)f.counts.files);
  json.Key("totalSize");
  json.Number((long long)f.counts.totalSize);
  const bool known = f.kind != FileSystemKind::Udf;
  json.Key("bootable");
  if (known)
    json.Bool(f.bootable);
  else
    json.Null();
  json.Key("bootImageSize");
  if (known && f.bootable)
    json.Number(f.bootSize);
  else
    json.Null();
  json.Key("primaryVolumeDescriptor");
  if (!f.hasDescriptor) {
    json.Null();
  } else {
    json.BeginObject();
    for (const TextField &t : TextFields(f.pvd)) {
      json.Key(t.key);
      json.String(FieldText(t.field, t.width));
    }
    json.Key("volumeSpaceSize");
    json.Number(f.pvd.VolumeSpaceSize);
    json.Key("logicalBlockSize");
    json.Number(f.pvd.LogicalBlockSize);
    for (const DateField &d : DateFields(f.pvd)) {
      json.Key(d.key);
      if (HasDate(*d.date))
        json.String(FormatIsoDate(*d.date));
      else
        json.Null();
    }
    json.EndObject();
  }
  json.EndObject();
  json.Finish();
}

}  // namespace

int RunInfo(const Arguments &args) {
  Image image;
  const int status = OpenImage(args.operands[0], image);
  if (status != kExitOk)
    return status;

  Facts f;
  f.kind = image.Kind();
  f.label = Label(image);
  Dir root = image.Root();
  if (!root) {
    ReportError("the image has no root directory the library will open");
    f.counts.failed = true;
  } else {
    WalkTree(image, root, f.counts);
  }
  if (f.kind != FileSystemKind::Udf) {
    f.bootable = dvd_image_IsoCanBoot(image.Handle()) != 0;
    f.bootSize = dvd_image_GetBootImageSize(image.Handle());
    std::memset(&f.pvd, 0, sizeof f.pvd);
    f.hasDescriptor = dvd_image_GetVolumeDescriptor(image.Handle(), &f.pvd) == 1;
  }

  if (args.Has("json"))
    PrintJson(f);
  else
    PrintText(f);
  return FinishStdout(f.counts.failed ? kExitFailure : kExitOk);
}
