// boot: the El Torito catalog, and one boot image to a file or to standard
// output.
#include <cstdio>
#include <new>
#include <string>
#include <vector>

#include "Commands.h"
#include "Output.h"
#include "Terminal.h"

namespace {

// "sample.iso" entry 0 -> "sample-boot0.img", in the current directory.
std::string DefaultOutput(const std::string &imagePath, unsigned entry) {
  std::string name = imagePath == "-" ? "stdin" : imagePath.substr(imagePath.find_last_of("/\\") + 1);
  const size_t dot = name.rfind('.');
  if (dot != std::string::npos && dot > 0)
    name.resize(dot);
  return name + "-boot" + std::to_string(entry) + ".img";
}

// The files of a tree whose bytes start where a boot image does, as
// xorriso's "img path": one walk for all entries.
std::vector<const disc::Entry *> FilesOfBootImages(const disc::Tree *tree, const std::vector<disc::BootEntry> &boot) {
  std::vector<const disc::Entry *> files(boot.size(), nullptr);
  if (!tree)
    return files;
  WalkTree(*tree, tree->Root(), [&](const WalkStep &step) {
    uint64_t at = 0;
    if (step.entry->kind == disc::EntryKind::File && tree->ImageRun(*step.entry, &at))
      for (size_t i = 0; i < boot.size(); i++)
        if (!files[i] && at == (uint64_t)boot[i].loadBlock * 2048)
          files[i] = step.entry;
    return true;
  });
  return files;
}

int List(const disc::Disc &d, const disc::Tree *tree) {
  const std::vector<const disc::Entry *> files = FilesOfBootImages(tree, d.BootEntries());
  std::string out =
      "entry  platform  emulation     bootable  segment  sectors  load block        size  file\n";
  for (size_t i = 0; i < d.BootEntries().size(); i++) {
    const disc::BootEntry &b = d.BootEntries()[i];
    char line[160];
    std::snprintf(line, sizeof line, "%5u  %-8s  %-12s  %-8s  0x%04x   %7u  %10u  %10llu  ", b.index,
                  disc::BootPlatformName(b.platform), BootEmulationText(b.emulation), b.bootable ? "yes" : "no",
                  b.loadSegment, b.sectorCount, b.loadBlock, (unsigned long long)b.size);
    out += line;
    out += files[i] ? Shown("/" + tree->PathOf(*files[i])) : std::string("-");
    out += '\n';
  }
  WriteStdout(out);
  return FinishStdout(kExitOk);
}

// A tree to look for boot files in: the chosen one, else any served.
const disc::Tree *TreeForFiles(const OpenedImage &image) {
  if (image.tree)
    return image.tree;
  for (disc::TreeKind kind : {disc::TreeKind::Iso9660, disc::TreeKind::Joliet, disc::TreeKind::RockRidge,
                              disc::TreeKind::Udf})
    if (const disc::Tree *tree = image.disc->GetTree(kind))
      return tree;
  return nullptr;
}

}  // namespace

int RunBoot(const Arguments &args) {
  OpenedImage image;
  const int status = OpenForCommand(args, image, true);
  if (status != kExitOk)
    return status;
  const disc::Disc &d = *image.disc;
  if (d.BootEntries().empty()) {
    if (!d.BootReason().empty())
      ReportError("no boot image available: " + d.BootReason());
    else
      ReportError("the image is not bootable (no El Torito boot record)");
    return kExitFailure;
  }
  if (args.Has("list"))
    return List(d, TreeForFiles(image));

  const disc::BootEntry *entry = &d.BootEntries()[0];
  if (args.Has("entry")) {
    const std::string wanted = args.Value("entry");
    entry = nullptr;
    for (const disc::BootEntry &b : d.BootEntries())
      if (wanted == std::to_string(b.index))
        entry = &b;
    if (!entry) {
      ReportError("no boot entry " + Quoted(wanted) + " (boot --list shows them)");
      return kExitNoPath;
    }
  }
  // Its size is cut at the image's end: an entry that starts past it has
  // nothing to give, and an empty file would pass for a boot image.
  constexpr uint64_t kLoadBlockSize = 2048;  // the unit of BootEntry::loadBlock
  if ((uint64_t)entry->loadBlock * kLoadBlockSize >= d.ImageSize()) {
    ReportError("cannot read boot image " + std::to_string(entry->index) + ": its load block " +
                std::to_string(entry->loadBlock) + " lies beyond the end of the image");
    return kExitFailure;
  }
  // --file: the whole file that holds the boot image, which for a
  // no-emulation entry is often more than its load size.
  const disc::Entry *file = nullptr;
  const disc::Tree *tree = TreeForFiles(image);
  if (args.Has("file")) {
    file = FilesOfBootImages(tree, {*entry})[0];
    if (!file) {
      ReportError("no file of the tree holds boot image " + std::to_string(entry->index) +
                  " (boot --list shows where each lies)");
      return kExitNoPath;
    }
  }
  const uint64_t size = file ? file->size : entry->size;
  // Bounded by the image file, but a hard-disk emulation image may still be
  // more than this machine holds at once.
  std::vector<char> data;
  try {
    data.resize((size_t)size);
  } catch (const std::bad_alloc &) {
    ReportError("the boot image is too large to hold in memory: " + std::to_string(entry->size) + " bytes");
    return kExitFailure;
  }
  uint64_t done = 0;
  while (done < size) {
    const int64_t got = file ? tree->Read(*file, done, data.data() + done, (size_t)(size - done))
                             : d.ReadBoot(*entry, done, data.data() + done, (size_t)(size - done));
    if (got <= 0)
      break;
    done += (uint64_t)got;
  }
  if (done < size) {
    ReportError("cannot read boot image " + std::to_string(entry->index) + ": the image ends or is damaged there");
    return kExitFailure;
  }
  const bool named = args.Has("output");
  const std::string out = named ? args.Value("output") : DefaultOutput(args.operands[0], entry->index);
  if (out == "-") {
    WriteStdout(data.data(), data.size());
    return FinishStdout(kExitOk);
  }
  const WriteStatus s = WriteFileAtPath(out, data.data(), data.size(), args.Has("force"));
  if (!s.ok()) {
    ReportError(Quoted(out) + ": " + s.why + (s.kind == WriteStatus::Exists ? " (--force replaces it)" : ""));
    return kExitFailure;
  }
  if (!named)
    ReportNote("boot image " + std::to_string(entry->index) + " (" + std::to_string(data.size()) +
               " bytes) written to " + Quoted(out));
  return kExitOk;
}
