// extract: a file or a subtree into a directory on the host. The writers
// take whole directories: each names a directory's entries, makes its
// subdirectories (handing each to the next free writer) and writes its
// files in the order they lie in the image, reading them from the image
// itself; large directories are cut in slices. Hard links are made once
// every file is in place.
#include <algorithm>
#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <new>
#include <string>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

#include "Commands.h"
#include "Format.h"
#include "HardLinks.h"
#include "Selection.h"
#include "Output.h"
#include "System.h"
#include "Text.h"
#include "WriterPool.h"
#include "WrittenLayout.h"

namespace {

// Files up to this size are written under their real names at once; larger
// ones under a temporary name, so that not even a killed run leaves one of
// them partly written.
constexpr uint64_t kDirectFile = 8 << 20;
// From this size on a file's bytes go from the image to the new file by
// the system, which costs less than a read and a write through the tool;
// below it a call each costs more than the copy, and runs of small files
// are read at once.
constexpr uint64_t kWorthSending = 64 << 10;
constexpr unsigned kMaxWriters = 8;
constexpr size_t kSliceEntries = 256;
// Where a file's bytes lie when they do not lie in the image as they are.
constexpr uint64_t kNotInImage = UINT64_MAX;

struct Settings {
  bool force = false;
  bool links = true;
  bool keepPartial = false;  // a file cut short kept as NAME.partial
  bool preserve = false;  // setuid, setgid and sticky kept; FIFOs and devices made
  bool owners = false;
};

// An entry's path in the image, for messages, made only when one is said.
struct ShownPath {
  const std::string &prefix;  // up to the last "/"
  std::string_view name;
  std::string Text() const { return std::string(prefix).append(name); }
};

// What one writer thread keeps between tasks.
struct alignas(64) Writer {
  ReadBuffer buffer;
  RunBuffer run;
  // For the progress line, read by the waiting thread; only this writer
  // adds to them.
  std::atomic<unsigned long long> files{0}, bytes{0};
  void Add(unsigned long long b, unsigned long long f) {
    bytes.store(bytes.load(std::memory_order_relaxed) + b, std::memory_order_relaxed);
    files.store(files.load(std::memory_order_relaxed) + f, std::memory_order_relaxed);
  }
};

class Extractor {
 public:
  Extractor(const disc::Disc &disc, const disc::Tree &tree, WriterPool &pool, Outcomes &outcomes, Settings settings,
            HardLinks &links, const Selection &selection)
      : disc_(disc), tree_(tree), pool_(pool), outcomes_(outcomes), settings_(settings), links_(links),
        selection_(selection), writers_(pool.Threads()) {}

  // Fills dir's counterpart out; prefix is its path in the image with a
  // trailing "/".
  void Directory(const disc::Entry &dir, std::shared_ptr<OutDir> out, std::string prefix, unsigned worker);
  // One entry that is not a directory, into out; at is ImageAt(entry).
  void Place(const disc::Entry &entry, const std::shared_ptr<OutDir> &out, const std::string &name,
             const ShownPath &shown, uint64_t at, unsigned worker);
  // Where a file's bytes lie in the image as they are, or kNotInImage.
  uint64_t ImageAt(const disc::Entry &file) const {
    uint64_t at;
    return tree_.ImageRun(file, &at) ? at : kNotInImage;
  }
  // A directory given by the user: made in out, then filled.
  void TopDirectory(const disc::Entry &dir, const std::shared_ptr<OutDir> &out, const std::string &name,
                    const std::string &shown);
  // The temporaries of killed runs removed from the directories written.
  void AddLeftovers(unsigned n) { leftovers_ += n; }
  unsigned Leftovers() const { return leftovers_; }

  EntryFacts Facts(const disc::Entry &entry) const {
    return EntryFacts::Of(entry, settings_.preserve, settings_.owners);
  }
  // The second pass: hard links, once every file is in place.
  void MakeHardLinks();

  unsigned long long Files() const;
  unsigned long long Bytes() const;

 private:
  struct Named {
    const disc::Entry *entry;
    std::string name;
    uint64_t at;  // ImageAt(*entry), for files
  };
  // A directory's entries other than subdirectories, named; shared by its
  // slices.
  struct Listing {
    std::shared_ptr<OutDir> out;
    std::string prefix;
    std::vector<Named> entries;
  };

  // ClaimName with the safe name made; claims false where no other entry
  // of the directory can take the same name.
  std::string Claim(SafeName safe, const disc::Entry &entry, const ShownPath &shown, OutDir &out, bool claims);
  void Slice(const std::shared_ptr<Listing> &listing, size_t begin, size_t end, unsigned worker);
  // Entry i's bytes and those of the small files after it that follow it in
  // the image, read at once into the writer's run, unless it holds them.
  void ReadRun(const Listing &listing, size_t i, size_t end, unsigned worker);
  void Record(const WriteStatus &s, const ShownPath &shown) {
    if (!s.ok())
      outcomes_.Record(s, shown.Text());
  }
  bool WriteFile(const disc::Entry &entry, OutDir &out, const std::string &name, const ShownPath &shown, uint64_t at,
                 unsigned worker);
  // Whether the file's bytes are meant to go by the system.
  bool Sent(const disc::Entry &file) const {
    return file.size >= kWorthSending && sending_.load(std::memory_order_relaxed);
  }

  const disc::Disc &disc_;
  const disc::Tree &tree_;
  WriterPool &pool_;
  Outcomes &outcomes_;
  const Settings settings_;
  HardLinks &links_;
  const Selection &selection_;
  std::vector<Writer> writers_;
  // Until the system refuses to send the image's bytes into a new file
  // (Windows, some targets): from then on every file is copied.
  std::atomic<bool> sending_{true};
  std::atomic<bool> deviceRefused_{false};
  std::atomic<unsigned> leftovers_{0};
};

std::string Extractor::Claim(SafeName safe, const disc::Entry &entry, const ShownPath &shown, OutDir &out,
                             bool claims) {
  WrittenName written = NameToWrite(std::move(safe), claims ? &out.Claims() : nullptr);
  switch (written.outcome) {
    case WrittenName::Skip:
      if (entry.name.empty())
        outcomes_.Fail("skipped an entry with an empty name in " + Quoted(shown.prefix));
      else
        outcomes_.Fail("skipped " + Quoted(shown.Text()) + ": " + written.why);
      return std::string();
    case WrittenName::Rename:
      ReportNote(Quoted(shown.Text()) + " " + written.why + "; written as " + Quoted(written.name));
      break;
    case WrittenName::Keep:
      break;
  }
  return std::move(written.name);
}

void Extractor::Directory(const disc::Entry &dir, std::shared_ptr<OutDir> out, std::string prefix,
                          unsigned worker) {
  if (outcomes_.Stopped())
    return;
  const WriteStatus entered = out->Enter();
  if (!entered.ok()) {
    outcomes_.Record(entered, prefix.substr(0, prefix.size() - 1));
    return;
  }
  AddLeftovers(out->RemoveLeftovers());
  auto listing = std::make_shared<Listing>();
  std::vector<Named> subdirs;
  // Names first, in recorded order, as a later entry gives way to an
  // earlier one of the same name. Where no two are alike (the rule, and
  // on Windows letter case counts too) no claims are needed.
  const std::vector<const disc::Entry *> children = tree_.Children(dir);
  std::vector<std::pair<const disc::Entry *, SafeName>> named;
  named.reserve(children.size());
  for (const disc::Entry *child : children)
    if ((child->kind != disc::EntryKind::Symlink || settings_.links) &&
        !(selection_.HasExcludes() && selection_.Excluded(*child, tree_.PathOf(*child))))
      named.emplace_back(child, SafeNameHere(child->name));
  listing->entries.reserve(named.size());
  bool claims = kWindowsNames;
  if (!claims) {
    // Alike names have alike hashes; two unlike ones that share a hash
    // only cost the claims.
    std::vector<size_t> hashes;
    hashes.reserve(named.size());
    for (const auto &n : named)
      if (n.second.action != SafeName::Skip)
        hashes.push_back(std::hash<std::string_view>()(n.second.name));
    std::sort(hashes.begin(), hashes.end());
    claims = std::adjacent_find(hashes.begin(), hashes.end()) != hashes.end();
  }
  for (auto &n : named) {
    const disc::Entry *child = n.first;
    std::string name = Claim(std::move(n.second), *child, ShownPath{prefix, child->name}, *out, claims);
    if (name.empty())
      continue;
    if (child->kind == disc::EntryKind::Directory)
      subdirs.push_back(Named{child, std::move(name), kNotInImage});
    else
      listing->entries.push_back(Named{child, std::move(name), ImageAt(*child)});
  }
  // Subdirectories next, so that other writers start on them while this
  // one writes the files.
  for (const Named &sub : subdirs) {
    if (outcomes_.Stopped())
      return;
    std::shared_ptr<OutDir> made;
    const WriteStatus s = out->MakeSubdir(sub.name, settings_.force, Facts(*sub.entry), made);
    if (!s.ok()) {
      outcomes_.Record(s.kind == WriteStatus::Exists ? WriteStatus::Of(WriteStatus::Failed, s.why) : s,
                       ShownPath{prefix, sub.entry->name}.Text());
      continue;
    }
    const disc::Entry *entry = sub.entry;
    std::string inner = prefix + sub.name + "/";
    pool_.Submit([this, entry, made, inner](unsigned w) { Directory(*entry, made, inner, w); }, worker);
  }
  // Files in image order, so that runs of them are read at once: images
  // seldom lay them out in the order a directory records them. Those not
  // in the image as they are follow in recorded order.
  std::stable_sort(listing->entries.begin(), listing->entries.end(),
                   [](const Named &a, const Named &b) { return a.at < b.at; });
  listing->out = std::move(out);
  listing->prefix = std::move(prefix);
  const size_t count = listing->entries.size();
  for (size_t begin = kSliceEntries; begin < count; begin += kSliceEntries) {
    const size_t end = std::min(count, begin + kSliceEntries);
    pool_.Submit([this, listing, begin, end](unsigned w) { Slice(listing, begin, end, w); }, worker);
  }
  Slice(listing, 0, std::min(count, kSliceEntries), worker);
}

void Extractor::Slice(const std::shared_ptr<Listing> &listing, size_t begin, size_t end, unsigned worker) {
  for (size_t i = begin; i < end && !outcomes_.Stopped(); i++) {
    const Named &n = listing->entries[i];
    ReadRun(*listing, i, end, worker);
    Place(*n.entry, listing->out, n.name, ShownPath{listing->prefix, n.entry->name}, n.at, worker);
  }
}

void Extractor::ReadRun(const Listing &listing, size_t i, size_t end, unsigned worker) {
  // Padding to the next sector, and a little more, is read along.
  const uint64_t kMaxGap = 8 << 10;
  const disc::Entry &first = *listing.entries[i].entry;
  const uint64_t at = listing.entries[i].at;
  RunBuffer &run = writers_[worker].run;
  if (first.kind != disc::EntryKind::File || first.size > RunBuffer::kSize || Sent(first) || at == kNotInImage ||
      run.Find(at, first.size))
    return;
  uint64_t last = at + first.size;
  for (size_t j = i + 1; j < end; j++) {
    const disc::Entry &next = *listing.entries[j].entry;
    if (next.kind != disc::EntryKind::File || next.size == 0)
      continue;
    const uint64_t nextAt = listing.entries[j].at;
    if (Sent(next) || nextAt == kNotInImage || nextAt < last || nextAt - last > kMaxGap ||
        nextAt + next.size - at > RunBuffer::kSize)
      break;
    last = nextAt + next.size;
  }
  run.Fill(disc_, at, (size_t)(last - at));
}

void Extractor::Place(const disc::Entry &entry, const std::shared_ptr<OutDir> &out, const std::string &name,
                      const ShownPath &shown, uint64_t at, unsigned worker) {
  switch (entry.kind) {
    case disc::EntryKind::Directory:
      return;
    case disc::EntryKind::File:
      switch (links_.RoleOf(entry)) {
        case HardLinks::Role::Alone:
          break;
        case HardLinks::Role::First:
          // Links are made only to a file that stands whole; one cut short
          // leaves its place to the next name of the group.
          if (WriteFile(entry, *out, name, shown, at, worker))
            links_.Placed(entry, out, name, shown.Text());
          return;
        case HardLinks::Role::Later:
          links_.Placed(entry, out, name, shown.Text());
          writers_[worker].Add(0, 1);
          return;
      }
      WriteFile(entry, *out, name, shown, at, worker);
      return;
    case disc::EntryKind::Symlink:
      if (kWindowsNames) {
        ReportNote("symbolic link " + Quoted(shown.Text()) + " -> " + Quoted(entry.linkTarget) +
                   " not extracted: links are not made on Windows");
        return;
      }
      Record(out->MakeSymlink(name, entry.linkTarget, settings_.force, Facts(entry)), shown);
      return;
    case disc::EntryKind::Fifo:
    case disc::EntryKind::CharDevice:
    case disc::EntryKind::BlockDevice:
      if (settings_.preserve && !kWindowsNames) {
        bool needsRoot = false;
        const WriteStatus s = out->MakeNode(name, entry.kind, entry.device, settings_.force, Facts(entry), &needsRoot);
        if (!needsRoot)
          Record(s, shown);
        else if (!deviceRefused_.exchange(true))
          outcomes_.Fail("device files are not made: that needs root (first left out: " + Quoted(shown.Text()) + ")");
        return;
      }
      [[fallthrough]];
    default:
      ReportNote(std::string("skipped ") + Quoted(shown.Text()) + ": a " + KindName(entry.kind) + " is not extracted" +
                 (kWindowsNames ? "" : " (-p makes FIFOs and device files)"));
      return;
  }
}

bool Extractor::WriteFile(const disc::Entry &entry, OutDir &out, const std::string &name, const ShownPath &shown,
                          uint64_t at, unsigned worker) {
  Writer &writer = writers_[worker];
  const EntryFacts facts = Facts(entry);
  OutFile file;
  WriteStatus s = out.OpenNewFile(name, settings_.force, entry.size <= kDirectFile, facts, file);
  if (!s.ok()) {
    Record(s, shown);
    return false;
  }
  uint64_t copied = 0;
  std::string why;
  // One reference for the sink to hold, which std::function keeps without
  // an allocation.
  struct {
    OutFile &file;
    WriteStatus &s;
    Writer &writer;
    const Outcomes &outcomes;
  } to{file, s, writer, outcomes_};
  const auto sink = [&to](const char *data, size_t n) {
    to.s = to.file.Write(data, n);
    to.writer.Add(n, 0);
    return to.s.ok() && !to.outcomes.Stopped();
  };
  const bool inImage = at != kNotInImage;
  // A file cut off by the image's end is not sent at all: the copy reads
  // as far as it goes and says so.
  const uint64_t imageSize = disc_.ImageSize();
  if (inImage && Sent(entry) && at <= imageSize && entry.size <= imageSize - at) {
    // In steps, as the copy goes, for the progress line and for a stop.
    constexpr uint64_t kSendStep = ReadBuffer::kSize;
    while (copied < entry.size && !outcomes_.Stopped()) {
      const int64_t sent = file.SendFrom(disc_, at + copied, std::min(entry.size - copied, kSendStep));
      if (sent < 0 && copied == 0)
        sending_.store(false, std::memory_order_relaxed);
      if (sent <= 0)
        break;
      copied += (uint64_t)sent;
      writer.Add((uint64_t)sent, 0);
    }
  }
  // What was not sent is copied from there, and a failure to write or to
  // read is met again and said as the copy says it. A file of a run
  // already read is passed on whole, as a read of it would give it.
  const char *held =
      copied == 0 && entry.size <= RunBuffer::kSize && inImage ? writer.run.Find(at, entry.size) : nullptr;
  CopyStatus copy;
  if (copied == entry.size) {
    copy = CopyStatus::Ok;
  } else if (held) {
    copy = sink(held, (size_t)entry.size) ? CopyStatus::Ok : CopyStatus::SinkFailed;
    copied = copy == CopyStatus::Ok ? entry.size : 0;
  } else {
    copy = CopyEntryData(tree_, entry, writer.buffer, sink, copied, &why);
  }
  if (copy == CopyStatus::Damaged)
    outcomes_.Fail(Quoted(shown.Text()) + ": " + why + ", its bytes written as stored");
  if (copy == CopyStatus::ShortRead) {
    // Never under its real name: a cut file there would pass for whole.
    const std::string partial = name + ".partial";
    std::string kept = "; not written";
    if (settings_.keepPartial && s.ok() && !outcomes_.Stopped()) {
      s = file.FinishAs(facts, partial);
      if (s.ok())
        kept = "; what there is kept as " + Quoted(partial);
    }
    outcomes_.Fail("cut short: read " + std::to_string(copied) + " of the " + std::to_string(entry.size) +
                   " bytes of " + Quoted(shown.Text()) + ": " +
                   (why.empty() ? "the image ends or is damaged there" : why) + kept);
    writer.Add(0, 1);
    Record(s, shown);
    return false;
  }
  if (s.ok() && !outcomes_.Stopped())
    s = file.Finish(facts);
  writer.Add(0, 1);
  Record(s, shown);
  return s.ok();
}

void Extractor::TopDirectory(const disc::Entry &dir, const std::shared_ptr<OutDir> &out, const std::string &name,
                             const std::string &shown) {
  std::shared_ptr<OutDir> made;
  const WriteStatus s = out->MakeSubdir(name, settings_.force, Facts(dir), made);
  if (!s.ok()) {
    outcomes_.Record(s.kind == WriteStatus::Exists ? WriteStatus::Of(WriteStatus::Failed, s.why) : s, shown);
    return;
  }
  const disc::Entry *entry = &dir;
  std::string inner = shown + "/";
  pool_.Submit([this, entry, made, inner](unsigned w) { Directory(*entry, made, inner, w); });
}

void Extractor::MakeHardLinks() {
  links_.Make(
      [&](const disc::Entry &entry, OutDir &out, const std::string &name, const std::string &shown) {
        return !outcomes_.Stopped() && WriteFile(entry, out, name, ShownPath{shown, ""}, ImageAt(entry), 0);
      },
      [&](OutDir &from, const std::string &fromName, OutDir &to, const std::string &name, const std::string &shown) {
        if (outcomes_.Stopped())
          return false;
        outcomes_.Record(to.MakeHardLink(from, fromName, name, settings_.force), shown);
        return true;
      });
}

unsigned long long Extractor::Files() const {
  unsigned long long n = 0;
  for (const Writer &w : writers_)
    n += w.files.load(std::memory_order_relaxed);
  return n;
}

unsigned long long Extractor::Bytes() const {
  unsigned long long n = 0;
  for (const Writer &w : writers_)
    n += w.bytes.load(std::memory_order_relaxed);
  return n;
}

unsigned WriterThreads() {
  const unsigned cores = std::thread::hardware_concurrency();
  return std::max(1u, std::min(kMaxWriters, cores));
}

// What the survey finds in a run of the walk.
struct SurveyPart {
  unsigned long long files = 0, bytes = 0;
  std::vector<const disc::Entry *> candidates;
  bool outOfMemory = false;  // said on the thread that waits
};

// A piece of the walk: an entry alone, or with everything below it.
struct SurveyUnit {
  const disc::Entry *entry;
  bool below;
};

// Depth first in recorded order, as the old walk went: the first of a
// hard-link group is the one a reader of the listing meets first.
void SurveyUnits(const disc::Tree &tree, const SurveyUnit *units, size_t count, bool countFiles, SurveyPart &out) {
  auto visit = [&](const disc::Entry &e) {
    if (countFiles && e.kind == disc::EntryKind::File) {
      out.files++;
      out.bytes += e.size;
    }
    if (HardLinks::Candidate(e))
      out.candidates.push_back(&e);
  };
  std::vector<std::pair<std::vector<const disc::Entry *>, size_t>> stack;
  for (size_t u = 0; u < count; u++) {
    visit(*units[u].entry);
    if (units[u].below && units[u].entry->kind == disc::EntryKind::Directory)
      stack.emplace_back(tree.Children(*units[u].entry), 0);
    while (!stack.empty()) {
      auto &level = stack.back();
      if (level.second == level.first.size()) {
        stack.pop_back();
        continue;
      }
      const disc::Entry &e = *level.first[level.second++];
      visit(e);
      if (e.kind == disc::EntryKind::Directory)
        stack.emplace_back(tree.Children(e), 0);
    }
  }
}

// The totals for the progress line and the hard-link candidates, in one
// walk that makes no paths. The writers wait for it, so it is cut in runs
// of subtrees walked side by side, their findings joined in walk order.
void Survey(const disc::Tree &tree, const std::vector<Selected> &tops, bool countFiles, unsigned threads,
            unsigned long long &files, unsigned long long &bytes, std::vector<const disc::Entry *> &candidates) {
  // The tops' subtrees, a level further down while they are few; each
  // directory opened stays in its place as an entry alone.
  std::vector<SurveyUnit> units;
  for (const Selected &top : tops)
    units.push_back({top.entry, true});
  for (unsigned level = 0; level < 4 && units.size() < 8 * (size_t)threads; level++) {
    std::vector<SurveyUnit> next;
    for (const SurveyUnit &u : units) {
      next.push_back({u.entry, false});
      if (u.below)
        for (const disc::Entry *child : tree.Children(*u.entry))
          next.push_back({child, true});
    }
    units.swap(next);
  }
  const size_t runs = std::max<size_t>(1, std::min<size_t>(threads, units.size() / 8));
  std::vector<SurveyPart> parts(runs);
  std::vector<std::thread> walkers;
  const size_t each = (units.size() + runs - 1) / runs;
  for (size_t r = 0; r < runs; r++) {
    const size_t first = std::min(units.size(), r * each), count = std::min(units.size() - first, each);
    const auto walk = [&tree, &units, &parts, first, count, countFiles, r] {
      try {
        SurveyUnits(tree, units.data() + first, count, countFiles, parts[r]);
      } catch (const std::bad_alloc &) {
        parts[r].outOfMemory = true;
      }
    };
    if (r + 1 == runs) {
      walk();
      continue;
    }
    try {
      walkers.emplace_back(walk);
    } catch (const std::system_error &) {
      walk();
    }
  }
  for (std::thread &w : walkers)
    w.join();
  for (const SurveyPart &part : parts) {
    if (part.outOfMemory)
      throw std::bad_alloc();
    files += part.files;
    bytes += part.bytes;
    candidates.insert(candidates.end(), part.candidates.begin(), part.candidates.end());
  }
}

}  // namespace

int RunExtract(const Arguments &args) {
  if (args.Has("force") && args.Has("skip-existing")) {
    ReportError("extract: --force and --skip-existing exclude each other (see dvd-image extract --help)");
    return kExitUsage;
  }
  SelectedImage in;
  if (const int status = OpenSelected(args, in))
    return status;
  OpenedImage &image = in.image;
  const Selection &selection = in.selection;
  const disc::Tree &tree = *image.tree;

  const std::string into = args.Value("directory", ".");
  std::shared_ptr<OutDir> outTop;
  const WriteStatus opened = OutDir::OpenTop(into, true, outTop);
  if (!opened.ok()) {
    ReportError(Quoted(into) + ": " + opened.why);
    return kExitFailure;
  }
  OnInterrupt(RemoveTemporaries);
  const bool leftOut = SayLeftOut(image, selection.Tops()) > 0;

  const Progress::Mode mode = ProgressModeOf(args);
  unsigned long long files = 0, bytes = 0;
  std::vector<const disc::Entry *> candidates;
  // Without a progress line the walk only looks for hard links.
  if (mode != Progress::Never || tree.MayShareData())
    Survey(tree, selection.Tops(), mode != Progress::Never, WriterThreads(), files, bytes, candidates);
  HardLinks links;
  links.Group(tree, candidates, [](const std::string &line) { ReportNote(line); });
  candidates = std::vector<const disc::Entry *>();
  Progress progress(mode, files, bytes);

  Settings settings;
  settings.force = args.Has("force");
  settings.links = !args.Has("no-links");
  settings.keepPartial = args.Has("keep-partial");
  settings.preserve = args.Has("preserve-permissions") || args.Has("preserve");
  settings.owners = args.Has("same-owner") || args.Has("preserve");
  Outcomes outcomes(args.Has("skip-existing"));
  {
    WriterPool pool(WriterThreads());
    Extractor extractor(*image.disc, tree, pool, outcomes, settings, links, selection);
    Extractor *e = &extractor;
    WrittenLayout layout(tree, selection.Patterned(),
                         [&](const disc::Entry &entry, const std::string &shown, const WrittenName &w) {
                           if (w.outcome == WrittenName::Rename)
                             ReportNote(Quoted(shown) + " " + w.why + "; written as " + Quoted(w.name));
                           else if (entry.name.empty())
                             outcomes.Fail("skipped an entry with an empty name in " +
                                           Quoted(shown.substr(0, shown.rfind('/') + 1)));
                           else
                             outcomes.Fail("skipped " + Quoted(shown) + ": " + w.why);
                         });
    // The directories on the way to a pattern's matches, made once.
    std::map<disc::EntryId, std::shared_ptr<OutDir>> onTheWay;
    if (selection.Tops().front().entry != &tree.Root())
      extractor.AddLeftovers(outTop->RemoveLeftovers());
    for (const Selected &top : selection.Tops()) {
      const disc::Entry *entry = top.entry;
      if (entry == &tree.Root()) {
        pool.Submit([e, entry, outTop](unsigned w) { e->Directory(*entry, outTop, "/", w); });
        continue;
      }
      std::vector<WrittenLayout::Step> steps;
      if ((entry->kind == disc::EntryKind::Symlink && !settings.links) || !layout.Place(top, steps))
        continue;
      std::shared_ptr<OutDir> in = outTop;
      for (size_t i = 0; in && i + 1 < steps.size(); i++) {
        std::shared_ptr<OutDir> &made = onTheWay[steps[i].entry->id];
        if (!made) {
          const WriteStatus s = in->MakeSubdir(steps[i].name, settings.force, extractor.Facts(*steps[i].entry), made);
          if (!s.ok())
            outcomes.Record(s.kind == WriteStatus::Exists ? WriteStatus::Of(WriteStatus::Failed, s.why) : s,
                            "/" + tree.PathOf(*steps[i].entry));
          else
            extractor.AddLeftovers(made->RemoveLeftovers());
        }
        in = made;
      }
      if (!in)
        continue;
      const std::string shown = top.shown;
      const std::string name = steps.back().name;
      if (entry->kind == disc::EntryKind::Directory)
        extractor.TopDirectory(*entry, in, name, shown);
      else
        pool.Submit([e, entry, in, name, shown](unsigned w) {
          e->Place(*entry, in, name, ShownPath{shown, ""}, e->ImageAt(*entry), w);
        });
    }
    onTheWay.clear();
    outTop.reset();
    unsigned long long shownFiles = 0, shownBytes = 0;
    const auto tick = [&] {
      if (mode == Progress::Never)
        return;
      const unsigned long long f = extractor.Files(), b = extractor.Bytes();
      progress.Add(b - shownBytes, f - shownFiles);
      shownFiles = f;
      shownBytes = b;
    };
    pool.Wait(tick);
    extractor.MakeHardLinks();
    tick();
    if (extractor.Leftovers())
      ReportNote("removed " + std::to_string(extractor.Leftovers()) + " temporary file" +
                 (extractor.Leftovers() == 1 ? "" : "s") + " that a killed run left");
  }
  progress.Done();
  KeepUntilExit(image);
  return outcomes.Finish() && !leftOut ? in.partly : kExitFailure;
}
