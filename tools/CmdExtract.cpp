// extract: a file or a subtree into a directory on the host. This thread
// walks the image and reads; small files go to writer threads whole, large
// ones are copied here in large pieces; hard links are made once every file
// is in place.
#include <algorithm>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "Commands.h"
#include "Format.h"
#include "Output.h"
#include "System.h"
#include "Text.h"
#include "WriterPool.h"

namespace {

constexpr uint64_t kSmallFile = 8 << 20;
constexpr size_t kMaxPendingBytes = 256 << 20;
constexpr unsigned kMaxWriters = 8;
// Directories held open by queued jobs, beyond which the walk waits for the
// writers, so that descriptors never run out.
constexpr unsigned kMaxLiveDirs = 512;
constexpr unsigned kMaxRenameTries = 1000;

struct Settings {
  bool force = false;
  bool links = true;
};

class Extractor {
 public:
  Extractor(const disc::Tree &tree, WriterPool &pool, Outcomes &outcomes, Progress &progress, Settings settings,
            std::shared_ptr<OutDir> top)
      : tree_(tree), pool_(pool), outcomes_(outcomes), progress_(progress), settings_(settings) {
    outDirs_.push_back(std::move(top));
  }

  // Writes one entry into the current output directory; true when it was a
  // directory that is now the current one.
  bool Place(const disc::Entry &entry, const std::string &shown);
  void Leave() { outDirs_.pop_back(); }
  // Makes the hard links, once the files they name are written.
  void MakeHardLinks();
  // Lets go of the output directories, which sets their modes and dates.
  void Release() {
    outDirs_.clear();
    firstOfData_.clear();
  }

 private:
  struct Placed {
    std::shared_ptr<OutDir> dir;
    std::string name;
  };
  struct PendingLink {
    Placed from, to;
    std::string shown;
  };

  bool PlaceDir(const disc::Entry &entry, const std::string &name, const std::string &shown);
  void PlaceFile(const disc::Entry &entry, const std::string &name, const std::string &shown);
  void CopyLargeFile(const disc::Entry &entry, const std::string &name, const std::string &shown);
  // The name to write under, or empty when the entry is skipped.
  std::string ClaimName(const disc::Entry &entry, const std::string &shown);

  const disc::Tree &tree_;
  WriterPool &pool_;
  Outcomes &outcomes_;
  Progress &progress_;
  const Settings settings_;
  std::vector<std::shared_ptr<OutDir>> outDirs_;
  std::map<uint64_t, Placed> firstOfData_;  // by dataKey
  std::vector<PendingLink> links_;
  ReadBuffer buffer_;
};

std::string Extractor::ClaimName(const disc::Entry &entry, const std::string &shown) {
  SafeName safe = MakeSafeName(entry.name, kWindowsNames);
  if (safe.action == SafeName::Skip) {
    if (entry.name.empty())
      outcomes_.Fail("skipped an entry with an empty name in " + Quoted(shown.substr(0, shown.rfind('/') + 1)));
    else
      outcomes_.Fail("skipped " + Quoted(shown) + ": it " + safe.why);
    return std::string();
  }
  OutDir &parent = *outDirs_.back();
  OutDir::Claim claim = parent.ClaimName(safe.name);
  if (claim == OutDir::Claim::Free) {
    if (safe.action == SafeName::Rename)
      ReportNote(Quoted(shown) + " " + safe.why + "; written as " + Quoted(safe.name));
    return safe.name;
  }
  if (claim == OutDir::Claim::Taken && safe.action == SafeName::Keep) {
    outcomes_.Fail("skipped " + Quoted(shown) + ": an earlier entry was written under the same name");
    return std::string();
  }
  // A replacement, or a name that differs from an earlier one in letter
  // case alone, moves aside.
  const std::string wanted = safe.name;
  for (unsigned k = 2; claim != OutDir::Claim::Free && k <= kMaxRenameTries; k++) {
    safe.name = NumberedName(wanted, k);
    claim = parent.ClaimName(safe.name);
  }
  if (claim != OutDir::Claim::Free) {
    outcomes_.Fail("skipped " + Quoted(shown) + ": no free name for it");
    return std::string();
  }
  const std::string why = safe.action == SafeName::Rename ? safe.why : "differs from an earlier name in letter case only";
  ReportNote(Quoted(shown) + " " + why + "; written as " + Quoted(safe.name));
  return safe.name;
}

bool Extractor::Place(const disc::Entry &entry, const std::string &shown) {
  if (outcomes_.Stopped())
    return false;
  if (entry.kind == disc::EntryKind::Symlink && !settings_.links)
    return false;
  const std::string name = ClaimName(entry, shown);
  if (name.empty())
    return false;
  switch (entry.kind) {
    case disc::EntryKind::Directory:
      return PlaceDir(entry, name, shown);
    case disc::EntryKind::File:
      PlaceFile(entry, name, shown);
      return false;
    case disc::EntryKind::Symlink:
      if (kWindowsNames) {
        ReportNote("symbolic link " + Quoted(shown) + " -> " + Quoted(entry.linkTarget) +
                   " not extracted: links are not made on Windows");
        return false;
      }
      outcomes_.Record(outDirs_.back()->MakeSymlink(name, entry.linkTarget, settings_.force, EntryFacts::Of(entry)),
                       shown);
      return false;
    default:
      ReportNote(std::string("skipped ") + Quoted(shown) + ": a " + KindName(entry.kind) + " is not extracted");
      return false;
  }
}

bool Extractor::PlaceDir(const disc::Entry &entry, const std::string &name, const std::string &shown) {
  if (OutDir::Live() > kMaxLiveDirs)
    pool_.Drain();
  std::shared_ptr<OutDir> made;
  const WriteStatus s = outDirs_.back()->MakeSubdir(name, settings_.force, made);
  if (!s.ok()) {
    outcomes_.Record(s.kind == WriteStatus::Exists ? WriteStatus::Of(WriteStatus::Failed, s.why) : s, shown);
    return false;
  }
  made->SetFacts(EntryFacts::Of(entry));
  outDirs_.push_back(std::move(made));
  return true;
}

void Extractor::PlaceFile(const disc::Entry &entry, const std::string &name, const std::string &shown) {
  // A recorded link count of 1 says the shared data is no hard link, and
  // empty files may share a location without being one.
  if (entry.dataKey && entry.size > 0 && entry.links != 1) {
    auto first = firstOfData_.find(entry.dataKey);
    if (first != firstOfData_.end()) {
      links_.push_back(PendingLink{first->second, Placed{outDirs_.back(), name}, shown});
      progress_.Add(0, 1);
      return;
    }
    firstOfData_[entry.dataKey] = Placed{outDirs_.back(), name};
  }
  if (entry.size > kSmallFile) {
    pool_.Flush();  // the writers go on while this thread copies
    CopyLargeFile(entry, name, shown);
    progress_.Add(0, 1);
    return;
  }
  // The writer reads the bytes itself: reads by position go on in every
  // writer at once, and this thread only walks.
  WriteJob job;
  job.tree = &tree_;
  job.entry = &entry;
  job.size = (size_t)entry.size;
  progress_.Add(entry.size, 1);
  job.dir = outDirs_.back();
  job.name = name;
  job.shown = shown;
  job.facts = EntryFacts::Of(entry);
  pool_.Submit(std::move(job));
}

void Extractor::CopyLargeFile(const disc::Entry &entry, const std::string &name, const std::string &shown) {
  OutFile out;
  WriteStatus s = outDirs_.back()->OpenNewFile(name, settings_.force, out);
  if (!s.ok()) {
    outcomes_.Record(s, shown);
    return;
  }
  uint64_t copied = 0;
  std::string why;
  const CopyStatus copy = CopyEntryData(tree_, entry, buffer_, [&](const char *data, size_t n) {
    s = out.Write(data, n);
    progress_.Add(n);
    return s.ok() && !outcomes_.Stopped();
  }, copied, &why);
  if (copy == CopyStatus::ShortRead)
    outcomes_.Fail("read " + std::to_string(copied) + " of the " + std::to_string(entry.size) + " bytes of " +
                   Quoted(shown) + ": " + (why.empty() ? "the image ends or is damaged there" : why) +
                   "; written as far as it goes");
  if (s.ok() && !outcomes_.Stopped())
    s = out.Finish(EntryFacts::Of(entry));
  outcomes_.Record(s, shown);
}

void Extractor::MakeHardLinks() {
  for (const PendingLink &link : links_) {
    if (outcomes_.Stopped())
      break;
    outcomes_.Record(link.to.dir->MakeHardLink(*link.from.dir, link.from.name, link.to.name, settings_.force),
                     link.shown);
  }
  links_.clear();
}

Progress::Mode ProgressMode(const Arguments &args) {
  if (args.Has("no-progress"))
    return Progress::Never;
  if (args.Has("progress"))
    return Progress::Always;
  return StderrIsTerminal() ? Progress::WhenLong : Progress::Never;
}

unsigned WriterThreads() {
  const unsigned cores = std::thread::hardware_concurrency();
  return std::max(1u, std::min(kMaxWriters, cores));
}

}  // namespace

int RunExtract(const Arguments &args) {
  if (args.Has("force") && args.Has("skip-existing")) {
    ReportError("extract: --force and --skip-existing exclude each other (see dvd-image extract --help)");
    return kExitUsage;
  }
  OpenedImage image;
  Resolved target;
  const int status = OpenImageAndPath(args, image, target);
  if (status != kExitOk)
    return status;
  const disc::Tree &tree = *image.tree;
  const disc::Entry &top = *target.entry;
  const bool isRoot = &top == &tree.Root();

  const std::string into = args.Value("directory", ".");
  std::shared_ptr<OutDir> outTop;
  const WriteStatus opened = OutDir::OpenTop(into, true, outTop);
  if (!opened.ok()) {
    ReportError(Quoted(into) + ": " + opened.why);
    return kExitFailure;
  }
  OnInterrupt(RemoveTemporaries);

  const Progress::Mode mode = ProgressMode(args);
  unsigned long long files = 0, bytes = 0;
  if (mode != Progress::Never) {
    auto count = [&](const disc::Entry &e) {
      if (e.kind == disc::EntryKind::File) {
        files++;
        bytes += e.size;
      }
    };
    count(top);
    if (top.kind == disc::EntryKind::Directory)
      WalkTree(tree, top, [&](const WalkStep &step) {
        count(*step.entry);
        return true;
      });
  }
  Progress progress(mode, files, bytes);

  Settings settings;
  settings.force = args.Has("force");
  settings.links = !args.Has("no-links");
  Outcomes outcomes(args.Has("skip-existing"));
  WriterPool pool(WriterThreads(), kMaxPendingBytes, settings.force, outcomes);
  Extractor extractor(tree, pool, outcomes, progress, settings, std::move(outTop));
  if (isRoot || extractor.Place(top, target.shown)) {
    if (top.kind == disc::EntryKind::Directory) {
      const std::string base = isRoot ? "/" : target.shown + "/";
      WalkTree(tree, top, [&](const WalkStep &step) { return extractor.Place(*step.entry, base + step.path); },
               [&](const WalkStep &) { extractor.Leave(); });
    }
  }
  pool.Finish();
  extractor.MakeHardLinks();
  extractor.Release();
  progress.Done();
  return outcomes.Finish() ? kExitOk : kExitFailure;
}
