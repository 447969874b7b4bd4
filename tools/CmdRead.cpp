// cat and sum: the bytes of files, as they are or as their SHA-256.
#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "Commands.h"
#include "Format.h"
#include "Sha256.h"
#include "Selection.h"
#include "System.h"
#include "Text.h"
#include "WrittenLayout.h"

namespace {

void ReportShortRead(const disc::Entry &file, uint64_t copied, const std::string &shown, const std::string &why) {
  ReportError("read " + std::to_string(copied) + " of the " + std::to_string(file.size) + " bytes of " +
              Quoted(shown) + ": " + (why.empty() ? "the image ends or is damaged there" : why));
}

void ReportDamage(const std::string &shown, const std::string &why) {
  ReportError(Quoted(shown) + ": " + why + ", its bytes given as stored");
}

// sha256sum's form: a name holding a backslash or a newline is escaped,
// and the line then starts with a backslash. A terminal gets the name as
// ls shows it.
std::string SumLine(const std::string &digest, const std::string &name, bool terminal) {
  if (terminal && NeedsTerminalQuoting(name))
    return digest + "  " + TerminalQuoted(name) + "\n";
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
  // A file cut off by the image's end is copied instead, as far as the
  // image goes, which then says where it stops.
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

namespace {

// One file's bytes to standard output; false after saying why not.
bool CatFile(const OpenedImage &image, const disc::Entry &file, const std::string &shown, ReadBuffer &buffer) {
  uint64_t copied = SendFromImage(image, file);
  std::string why;
  switch (CopyEntryData(*image.tree, file, buffer, [](const char *data, size_t n) { return WriteStdout(data, n); },
                        copied, &why)) {
    case CopyStatus::Ok:
    case CopyStatus::SinkFailed:
      return true;
    case CopyStatus::Damaged:
      ReportDamage(shown, why);
      return false;
    case CopyStatus::ShortRead:
      break;
  }
  ReportShortRead(file, copied, shown, why);
  return false;
}

}  // namespace

int RunCat(const Arguments &args) {
  SelectedImage in;
  if (const int status = OpenSelected(args, in))
    return status;
  OpenedImage &image = in.image;
  const Selection &selection = in.selection;
  const disc::Tree &tree = *image.tree;
  int status = in.partly;
  ReadBuffer buffer;
  for (const Selected &top : selection.Tops()) {
    const disc::Entry *file = FollowLinks(tree, *top.entry);
    // What a pattern matches is written where it is a file, or holds files.
    if (selection.Patterned()) {
      if (file && file->kind == disc::EntryKind::File && !CatFile(image, *file, top.shown, buffer))
        status = std::max(status, (int)kExitFailure);
      if (top.entry->kind == disc::EntryKind::Directory)
        WalkTree(tree, *top.entry, [&](const WalkStep &step) {
          const std::string path = tree.PathOf(*step.entry);
          if (selection.HasExcludes() && selection.Excluded(*step.entry, path))
            return false;
          if (step.entry->kind == disc::EntryKind::File && !CatFile(image, *step.entry, "/" + path, buffer))
            status = std::max(status, (int)kExitFailure);
          return true;
        });
      continue;
    }
    if (!file) {
      ReportError("a symbolic link that leads nowhere in the image: " + Quoted(top.shown) + " -> " +
                  Quoted(top.entry->linkTarget));
      status = std::max(status, (int)kExitNoPath);
    } else if (file->kind == disc::EntryKind::Directory) {
      ReportError("is a directory: " + Quoted(top.shown));
      status = std::max(status, (int)kExitNoPath);
    } else if (file->kind != disc::EntryKind::File) {
      ReportError(std::string("is a ") + KindName(file->kind) + ", not a file: " + Quoted(top.shown));
      status = std::max(status, (int)kExitNoPath);
    } else if (!CatFile(image, *file, top.shown, buffer)) {
      status = std::max(status, (int)kExitFailure);
    }
  }
  return FinishStdout(status);
}

int RunSum(const Arguments &args) {
  SelectedImage in;
  if (const int status = OpenSelected(args, in))
    return status;
  OpenedImage &image = in.image;
  const Selection &selection = in.selection;
  const disc::Tree &tree = *image.tree;
  // Named as extract writes them, skipped where it skips them.
  const WrittenLayout::Said said = [](const disc::Entry &, const std::string &shown, const WrittenName &w) {
    if (w.outcome == WrittenName::Skip)
      ReportNote("not summed: extract skips " + Quoted(shown) + ": " + w.why);
  };
  WrittenLayout layout(tree, selection.Patterned(), said);
  std::vector<std::pair<const Selected *, std::string>> tops;
  for (const Selected &top : selection.Tops()) {
    std::vector<WrittenLayout::Step> steps;
    if (!layout.Place(top, steps))
      continue;
    std::string written;
    for (const WrittenLayout::Step &step : steps)
      written += (written.empty() ? "" : "/") + step.name;
    tops.emplace_back(&top, std::move(written));
  }
  // Each file below a top with its written and its image path; the
  // counting walk says nothing.
  const auto below = [&](const Selected &top, const std::string &written, bool say,
                         const std::function<void(const disc::Entry &, const std::string &, const std::string &)> &f) {
    if (top.entry->kind != disc::EntryKind::Directory)
      return f(*top.entry, written, top.shown.substr(1));
    WalkWritten(tree, *top.entry, selection, say ? said : nullptr, [&](const disc::Entry &e, const std::string &w,
                                                          const std::string &path) {
      f(e, written.empty() ? w : written + "/" + w, path);
    });
  };
  const Progress::Mode mode = ProgressModeOf(args);
  unsigned long long files = 0, bytes = 0;
  if (mode != Progress::Never)
    for (const auto &top : tops)
      below(*top.first, top.second, false, [&](const disc::Entry &e, const std::string &, const std::string &) {
        if (e.kind == disc::EntryKind::File) {
          files++;
          bytes += e.size;
        }
      });
  Progress progress(mode, files, bytes, "summing");
  const bool terminal = StdoutIsTerminal();
  ReadBuffer buffer;
  bool failed = SayLeftOut(image, selection.Tops()) > 0;
  for (const auto &top : tops) {
    below(*top.first, top.second, true, [&](const disc::Entry &file, const std::string &written, const std::string &path) {
      if (file.kind != disc::EntryKind::File)
        return;
      Sha256 digest;
      uint64_t copied = 0;
      std::string why;
      const auto add = [&](const char *data, size_t n) {
        digest.Add(data, n);
        progress.Add(n);
        return true;
      };
      const CopyStatus copy = CopyEntryData(tree, file, buffer, add, copied, &why);
      progress.Add(0, 1);
      // A file cut short is summed as far as it goes, as cat gives it, and
      // said; so is a file read from a damaged sector.
      WriteStdout(SumLine(digest.HexDigest(), written, terminal));
      if (copy == CopyStatus::Damaged) {
        ReportDamage("/" + path, why);
        failed = true;
      } else if (copy != CopyStatus::Ok) {
        ReportShortRead(file, copied, "/" + path, why);
        failed = true;
      }
    });
  }
  progress.Done();
  return FinishStdout(failed ? kExitFailure : in.partly);
}
