// extract: a file or a subtree into a directory on the host. This thread
// walks the image and reads; small files go to writer threads whole, large
// ones are copied here in large pieces.
#include <algorithm>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "CommandSupport.h"
#include "Commands.h"
#include "Console.h"
#include "ExitCode.h"
#include "FileData.h"
#include "OutputTree.h"
#include "Progress.h"
#include "Report.h"
#include "SafeName.h"
#include "TreeTotals.h"
#include "TreeWalk.h"
#include "WriterPool.h"

namespace {

constexpr long long kSmallFile = 8 << 20;
constexpr size_t kMaxPendingBytes = 256 << 20;
constexpr unsigned kMaxWriters = 8;
// Directories held open by queued jobs, beyond which the walk waits for the
// writers, so that descriptors never run out.
constexpr unsigned kMaxLiveDirs = 512;
constexpr unsigned kMaxRenameTries = 1000;

class Extractor : public WalkVisitor {
 public:
  Extractor(WriterPool &pool, Progress &progress, bool force, const std::string &base,
            std::shared_ptr<OutDir> top)
      : pool_(pool), progress_(progress), force_(force), base_(base) {
    outDirs_.push_back(std::move(top));
  }

  bool Enter(WalkEntry &entry) override { return Place(*entry.info, base_ + entry.path, entry.dir, entry.file); }
  void Leave(const WalkEntry &) override { outDirs_.pop_back(); }
  void Unlisted(const std::string &dirPath, int index) override {
    Fail("entry " + std::to_string(index) + " of " + Quoted(base_ + dirPath) + " cannot be listed");
  }

  // Writes one entry into the current output directory; true when it was a
  // directory that is now the current one.
  bool Place(const ChildInfo &info, const std::string &shown, Dir *dir, File *file);
  // Lets go of the output directories, which sets their dates.
  void Release() { outDirs_.clear(); }
  unsigned Failures() const { return failures_; }

 private:
  void Fail(const std::string &message) {
    ReportError(message);
    failures_++;
  }
  bool PlaceDir(const std::string &name, const std::string &shown, Dir &dir);
  void PlaceFile(const std::string &name, const std::string &shown, File &file);
  void CopyLargeFile(const std::string &name, const std::string &shown, File &file, long long size,
                     const FILETIME &date);

  WriterPool &pool_;
  Progress &progress_;
  const bool force_;
  const std::string base_;
  std::vector<std::shared_ptr<OutDir>> outDirs_;
  ReadBuffer buffer_;
  unsigned failures_ = 0;
};

bool Extractor::Place(const ChildInfo &info, const std::string &shown, Dir *dir, File *file) {
  SafeName safe = MakeSafeName(info.name);
  if (safe.action == SafeName::Skip) {
    const std::string parent = shown.size() > 1 ? shown.substr(0, shown.size() - 1) : shown;
    if (info.name.empty())
      Fail("skipped an entry with an empty name in " + Quoted(parent));
    else
      Fail("skipped " + Quoted(shown) + ": it " + safe.why);
    return false;
  }
  OutDir &parent = *outDirs_.back();
  if (safe.action == SafeName::Rename) {
    // A replacement may meet another entry's name; it moves aside, while
    // a name the image itself repeats is skipped below.
    const std::string replacement = safe.name;
    for (unsigned k = 2; !parent.Claim(safe.name) && k <= kMaxRenameTries; k++)
      safe.name = replacement + "~" + std::to_string(k);
    ReportNote(Quoted(shown) + " " + safe.why + "; written as " + Quoted(safe.name));
  } else if (!parent.Claim(safe.name)) {
    Fail("skipped " + Quoted(shown) + ": an earlier entry was written under the same name");
    return false;
  }
  if (dir)
    return PlaceDir(safe.name, shown, *dir);
  PlaceFile(safe.name, shown, *file);
  return false;
}

bool Extractor::PlaceDir(const std::string &name, const std::string &shown, Dir &dir) {
  if (!dir) {
    Fail("the image will not open " + Quoted(shown));
    return false;
  }
  if (OutDir::Live() > kMaxLiveDirs)
    pool_.Drain();
  std::shared_ptr<OutDir> made;
  const WriteStatus s = outDirs_.back()->MakeSubdir(name, force_, made);
  if (!s.ok()) {
    ReportWriteFailure(shown, s);
    failures_++;
    return false;
  }
  made->SetDate(dir.Date());
  outDirs_.push_back(std::move(made));
  return true;
}

void Extractor::PlaceFile(const std::string &name, const std::string &shown, File &file) {
  if (!file) {
    Fail("the image will not open " + Quoted(shown));
    return;
  }
  const long long size = file.Size();
  const FILETIME date = file.Date();
  if (size < 0) {
    Fail("skipped " + Quoted(shown) + ": the image gives it a size of " + std::to_string(size) + " bytes");
    return;
  }
  if (size > kSmallFile) {
    pool_.Flush();  // the writers go on while this thread copies
    CopyLargeFile(name, shown, file, size, date);
    return;
  }
  WriteJob job;
  char *data = pool_.Reserve((size_t)size);
  job.data = data;
  job.size = (size_t)ReadUpTo(file, data, size);
  progress_.Add(job.size);
  if ((long long)job.size < size)
    Fail("read " + std::to_string(job.size) + " of the " + std::to_string(size) + " bytes of " + Quoted(shown) +
         ": the image ends or is damaged there; written as far as it goes");
  job.dir = outDirs_.back();
  job.name = name;
  job.shown = shown;
  job.date = date;
  pool_.Submit(std::move(job));
}

void Extractor::CopyLargeFile(const std::string &name, const std::string &shown, File &file, long long size,
                              const FILETIME &date) {
  OutFile out;
  WriteStatus s = outDirs_.back()->OpenNewFile(name, force_, out);
  if (!s.ok()) {
    ReportWriteFailure(shown, s);
    failures_++;
    return;
  }
  long long copied = 0;
  const CopyStatus copy = CopyFileData(file, size, buffer_, [&](const char *data, size_t n) {
    s = out.Write(data, n);
    progress_.Add(n);
    return s.ok();
  }, copied);
  if (copy == CopyStatus::ShortRead)
    Fail("read " + std::to_string(copied) + " of the " + std::to_string(size) + " bytes of " + Quoted(shown) +
         ": the image ends or is damaged there; written as far as it goes");
  if (s.ok())
    s = out.Finish(date);
  if (!s.ok()) {
    ReportWriteFailure(shown, s);
    failures_++;
  }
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
  Image image;
  Target target;
  const int status = OpenImageAndTarget(args, image, target);
  if (status != kExitOk)
    return status;

  const std::string into = args.Has("directory") ? args.Value("directory") : ".";
  std::shared_ptr<OutDir> top;
  const WriteStatus opened = OutDir::OpenTop(into, true, top);
  if (!opened.ok()) {
    ReportError(Quoted(into) + ": " + opened.why);
    return kExitFailure;
  }

  const Progress::Mode mode = ProgressMode(args);
  const bool isFile = !target.isRoot && !target.info.isDir;
  unsigned long long total = 0;
  if (mode != Progress::Never) {
    if (isFile) {
      total = (unsigned long long)std::max(0LL, target.dir.OpenFile(image.LookupName(target.info.name)).Size());
    } else {
      TreeTotals totals("");
      WalkTree(image, target.dir, totals);
      total = totals.totalSize;
    }
  }
  Progress progress(mode, total);

  const bool force = args.Has("force");
  WriterPool pool(WriterThreads(), kMaxPendingBytes, force);
  const std::string base = target.isRoot ? "/" : target.shown + "/";
  Extractor extractor(pool, progress, force, base, std::move(top));
  if (isFile) {
    File file = target.dir.OpenFile(image.LookupName(target.info.name));
    extractor.Place(target.info, target.shown, nullptr, &file);
  } else if (target.isRoot || extractor.Place(target.info, target.shown, &target.dir, nullptr)) {
    WalkTree(image, target.dir, extractor);
  }
  pool.Finish();
  extractor.Release();
  progress.Done();
  return extractor.Failures() + pool.Failures() ? kExitFailure : kExitOk;
}
