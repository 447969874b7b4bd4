// cat and sum: the bytes of files, as they are or as their SHA-256.
#include <string>

#include "Commands.h"
#include "Format.h"
#include "Sha256.h"
#include "System.h"

namespace {

void ReportShortRead(const disc::Entry &file, uint64_t copied, const std::string &shown, const std::string &why) {
  ReportError("read " + std::to_string(copied) + " of the " + std::to_string(file.size) + " bytes of " +
              Quoted(shown) + ": " + (why.empty() ? "the image ends or is damaged there" : why));
}

// sha256sum's form: a name holding a backslash or a newline is escaped,
// and the line then starts with a backslash.
std::string SumLine(const std::string &digest, const std::string &name) {
  if (name.find_first_of("\\\n\r") == std::string::npos)
    return digest + "  " + name + "\n";
  std::string escaped;
  for (char c : name)
    escaped += c == '\\' ? "\\\\" : c == '\n' ? "\\n" : c == '\r' ? "\\r" : std::string(1, c);
  return "\\" + digest + "  " + escaped + "\n";
}

// A file whose bytes lie in the image as they are goes out by the system,
// image to output, without a copy through the tool. The bytes sent; the
// rest, and the reason for any stop, take the way of every other file.
uint64_t SendFromImage(const OpenedImage &image, const disc::Entry &file) {
  constexpr uint64_t kWorthSending = 1 << 20;
  uint64_t at = 0;
  if (file.size < kWorthSending || !image.tree->ImageRun(file, &at))
    return 0;
  // A file cut off by the image's end is refused whole by the tree, and
  // said so with nothing sent.
  const uint64_t size = image.disc->ImageSize();
  if (at > size || file.size > size - at)
    return 0;
  const int out = StdoutForSystem();
  uint64_t sent = 0;
  while (out >= 0 && sent < file.size) {
    const int64_t n = image.disc->SendImage(at + sent, file.size - sent, out);
    if (n <= 0)
      break;
    sent += (uint64_t)n;
  }
  return sent;
}

}  // namespace

int RunCat(const Arguments &args) {
  OpenedImage image;
  Resolved target;
  const int status = OpenImageAndPath(args, image, target);
  if (status != kExitOk)
    return status;
  const disc::Entry *file = FollowLinks(*image.tree, *target.entry);
  if (!file) {
    ReportError("a symbolic link that leads nowhere in the image: " + Quoted(target.shown) + " -> " +
                Quoted(target.entry->linkTarget));
    return kExitNoPath;
  }
  if (file->kind == disc::EntryKind::Directory) {
    ReportError("is a directory: " + Quoted(target.shown));
    return kExitNoPath;
  }
  if (file->kind != disc::EntryKind::File) {
    ReportError(std::string("is a ") + KindName(file->kind) + ", not a file: " + Quoted(target.shown));
    return kExitNoPath;
  }
  uint64_t copied = SendFromImage(image, *file);
  ReadBuffer buffer;
  std::string why;
  switch (CopyEntryData(*image.tree, *file, buffer, [](const char *data, size_t n) { return WriteStdout(data, n); },
                        copied, &why)) {
    case CopyStatus::Ok:
    case CopyStatus::SinkFailed:
      return FinishStdout(kExitOk);
    case CopyStatus::ShortRead:
      break;
  }
  ReportShortRead(*file, copied, target.shown, why);
  return FinishStdout(kExitFailure);
}

int RunSum(const Arguments &args) {
  OpenedImage image;
  Resolved target;
  const int status = OpenImageAndPath(args, image, target);
  if (status != kExitOk)
    return status;
  const disc::Tree &tree = *image.tree;
  const disc::Entry &top = *target.entry;
  // Named as extract lays them out: below the directory that holds PATH.
  const std::string base = &top == &tree.Root() ? std::string() : top.name;
  ReadBuffer buffer;
  bool failed = top.kind == disc::EntryKind::Directory && SayLeftOut(image, top) > 0;
  auto sum = [&](const disc::Entry &file, const std::string &path) {
    if (file.kind != disc::EntryKind::File)
      return;
    Sha256 digest;
    uint64_t copied = 0;
    std::string why;
    const auto add = [&](const char *data, size_t n) {
      digest.Add(data, n);
      return true;
    };
    if (CopyEntryData(tree, file, buffer, add, copied, &why) != CopyStatus::Ok) {
      ReportShortRead(file, copied, "/" + tree.PathOf(file), why);
      failed = true;
      return;
    }
    WriteStdout(SumLine(digest.HexDigest(), path));
  };
  if (top.kind != disc::EntryKind::Directory) {
    sum(top, top.name);
  } else {
    WalkTree(tree, top, [&](const WalkStep &step) {
      sum(*step.entry, base.empty() ? step.path : base + "/" + step.path);
      return true;
    });
  }
  return FinishStdout(failed ? kExitFailure : kExitOk);
}
