// verify: whether an image is whole and what it claims to be. Each check
// that applies gets one line: its size against its volumes, every tree
// read in full, the checksum lists and tags it carries, and with --against
// a directory it should match.
#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "ChecksumList.h"
#include "ChecksumTags.h"
#include "Commands.h"
#include "Format.h"
#include "JsonWriter.h"
#include "Md5.h"
#include "Sha256.h"
#include "VerifyAgainst.h"

namespace {

// One line of the report with its details. A check starts as Ok, so code that finds nothing wrong
// need not set the result.
struct Check {
  explicit Check(std::string checkName) : name(std::move(checkName)) {}
  std::string name;
  enum Result { Ok, Failed } result = Ok;
  std::string summary;
  std::vector<std::string> problems;
};

// Does not look at tag.found: the caller tests it first, so that an image without the tag gets no
// line for it.
Check FromTag(const char *name, const TagCheck &tag) {
  Check check(name);
  check.result = tag.ok ? Check::Ok : Check::Failed;
  check.summary = tag.summary;
  check.problems = tag.problems;
  return check;
}

// Only an image shorter than its claim fails. With 1000 bytes claimed, 900 is "cut short", while
// 1100 stays Ok and the summary names the 100 bytes after the volume.
Check CheckSize(const disc::Disc &disc) {
  Check check("size");
  const uint64_t size = disc.ImageSize();
  // The largest size a volume of the image claims, as the view reads it.
  const disc::TreeInfo *claim = nullptr;
  // A claimed size of zero counts as no claim. Of equal claims the first is kept, and its volume
  // is the one named in the summary.
  for (const disc::TreeInfo &t : disc.Trees())
    if (t.claimedSize > 0 && (!claim || t.claimedSize > claim->claimedSize))
      claim = &t;
  if (!claim) {
    check.summary = std::to_string(size) + " bytes; no volume says how many it should be";
    return check;
  }
  const uint64_t claimed = claim->claimedSize;
  const std::string volume = std::string(VolumeTitle(claim->kind)) + " volume";
  if (size < claimed) {
    check.result = Check::Failed;
    check.summary = "cut short: " + std::to_string(size) + " bytes of the " + std::to_string(claimed) + " its " +
                    volume + " claims";
  } else if (size > claimed) {
    check.summary = "the " + volume + "'s " + std::to_string(claimed) + " bytes, and " +
                    std::to_string(size - claimed) + " bytes after it";
  } else {
    check.summary = "the " + std::to_string(claimed) + " bytes its " + volume + " claims";
  }
  return check;
}

// Reads nothing itself: it reports what the disc noted about each of its trees. A tree not served,
// or anything left out of a served one, fails the check.
Check CheckTrees(const disc::Disc &disc) {
  Check check("trees");
  std::string served;
  for (const disc::TreeInfo &t : disc.Trees()) {
    if (!t.served) {
      check.problems.push_back(std::string(TreeTitle(t.kind)) + ": not served: " + ReasonOf(t));
      continue;
    }
    served += (served.empty() ? "" : ", ") + std::string(TreeTitle(t.kind));
    for (const std::string &s : t.skipped)
      check.problems.push_back(std::string(TreeTitle(t.kind)) + ": left out: " + s);
  }
  check.result = check.problems.empty() ? Check::Ok : Check::Failed;
  check.summary = served.empty() ? "none served" : served + " read in full";
  if (!check.problems.empty())
    check.summary += "; " + std::to_string(check.problems.size()) + " problems";
  return check;
}

// A file of the chosen tree and what its bytes are checked for.
struct FileJob {
  FileJob(const disc::Entry *e, std::string p, uint64_t at) : entry(e), path(std::move(p)), order(at) {}
  const disc::Entry *entry;
  std::string path;
  uint64_t order;      // where its bytes lie in the image; files elsewhere last
  // Set from the checksum lists before the files are read, so that a single pass over the bytes
  // works out just the digests some list asks for.
  bool md5 = false, sha256 = false;
  // A digest stays empty unless its flag is set. An empty readFailure is what marks a file as read
  // without trouble, both for the "files" check and for the lists.
  std::string md5Hex, sha256Hex, readFailure;
};

// The path of the list within the image serves as the name of its check.
struct ListJob {
  std::string path;
  ChecksumList list;
};

// Checksum lists are text of a few kilobytes; larger files of those names
// are not lists.
constexpr uint64_t kListSizeLimit = 16 << 20;

// Sets ok only when the copy ends with CopyStatus::Ok. After a short or damaged read the text may
// be partial or wrong, so the caller must test ok before using it.
std::string ReadWholeFile(const disc::Tree &tree, const disc::Entry &file, ReadBuffer &buffer, bool &ok) {
  std::string text;
  uint64_t copied = 0;
  ok = CopyEntryData(tree, file, buffer, [&](const char *data, size_t n) {
         text.append(data, n);
         return true;
       }, copied) == CopyStatus::Ok;
  return text;
}

// Both forms carry the same checks in the order they were added; only the text form closes with a
// count, as in "2 of 5 checks failed".
void PrintChecks(const std::vector<Check> &checks, bool json, const std::string &image) {
  size_t failed = 0;
  for (const Check &c : checks)
    failed += c.result == Check::Failed;
  if (json) {
    JsonWriter out;
    out.BeginObject();
    out.Key("image");
    out.String(image);
    out.Key("ok");
    out.Bool(failed == 0);
    out.Key("checks");
    out.BeginArray();
    for (const Check &c : checks) {
      out.BeginObject();
      out.Key("check");
      out.String(c.name);
      out.Key("result");
      out.String(c.result == Check::Ok ? "ok" : "failed");
      out.Key("summary");
      out.String(c.summary);
      out.Key("problems");
      out.BeginArray();
      for (const std::string &p : c.problems)
        out.String(p);
      out.EndArray();
      out.EndObject();
    }
    out.EndArray();
    out.EndObject();
    out.Finish();
    return;
  }
  std::string text;
  for (const Check &c : checks) {
    text += Shown(c.name) + ": " + (c.result == Check::Ok ? "ok" : "FAILED") + ": " + c.summary + "\n";
    for (const std::string &p : c.problems)
      text += "  " + Shown(p) + "\n";
  }
  text += failed ? std::to_string(failed) + " of " + std::to_string(checks.size()) + " checks failed\n"
                 : "all " + std::to_string(checks.size()) + " checks hold\n";
  WriteStdout(text);
}

}  // namespace

// Works in stages that depend on their order: the walk gathers files and checksum lists, the lists
// mark which digests are wanted, one pass reads every file, and only then are the lists judged.
// Tags come last.
int RunVerify(const Arguments &args) {
  const bool hasAgainst = args.Has("against");
  HostComparison against(args.Value("against"), args.Has("meta"));
  if (args.Has("meta") && !hasAgainst) {
    ReportError("verify: --meta goes with --against DIR (see dvd-image verify --help)");
    return kExitUsage;
  }
  std::string why;
  // The directory is read before the image is opened, so a wrong --against path ends the command
  // before any work on the image.
  if (hasAgainst && !against.ReadHost(why)) {
    ReportError("cannot read " + Quoted(args.Value("against")) + ": " + why);
    return kExitUsage;
  }
  OpenedImage image;
  const int status = OpenForCommand(args, image, true);
  if (status != kExitOk)
    return status;
  const disc::Disc &disc = *image.disc;
  std::vector<Check> checks;
  checks.push_back(CheckSize(disc));
  checks.push_back(CheckTrees(disc));

  ReadBuffer buffer;
  std::vector<FileJob> files;
  std::vector<ListJob> lists;
  uint64_t totalBytes = 0;
  // Without a tree there are no files or lists to check, but the size, tree and tag checks still
  // give their lines.
  if (image.tree) {
    const disc::Tree &tree = *image.tree;
    WalkTree(tree, tree.Root(), [&](const WalkStep &step) {
      const disc::Entry &e = *step.entry;
      // Files are compared as their bytes are read, below.
      if (hasAgainst && e.kind != disc::EntryKind::File)
        against.Compare(e, step.path);
      if (e.kind != disc::EntryKind::File)
        return true;
      // Keeps the largest value unless ImageRun fills in a position, which puts files without a
      // run of their own at the end of the sort.
      uint64_t at = UINT64_MAX;
      tree.ImageRun(e, &at);
      files.emplace_back(&e, step.path, at);
      totalBytes += e.size;
      if (IsChecksumListName(e.name) && e.size <= kListSizeLimit) {
        bool ok = false;
        // Lists are read during the walk because their entries must be known before the main pass.
        // One that cannot be read whole is not parsed, but it is already in files, so the main
        // pass reads it again and reports the failure.
        const std::string text = ReadWholeFile(tree, e, buffer, ok);
        const size_t slash = step.path.rfind('/');
        // Gives the parser the directory of the list: "docs/MD5SUMS" passes "docs", a list in the
        // root passes an empty string.
        if (ok)
          lists.push_back({step.path, ParseChecksumList(text, slash == std::string::npos ? "" : step.path.substr(0, slash))});
      }
      return true;
    });
    // Maps to an index in files, so files must neither grow nor be reordered from here on.
    std::unordered_map<const disc::Entry *, size_t> jobOf;
    for (size_t i = 0; i < files.size(); i++)
      jobOf[files[i].entry] = i;
    for (const ListJob &l : lists)
      for (const ListedDigest &d : l.list.entries)
        if (const disc::Entry *e = tree.Find(d.path)) {
          // A listed path may lead to something other than a file, which has no job; it is
          // reported with the missing ones when the list is judged.
          const auto found = jobOf.find(e);
          if (found != jobOf.end())
            (d.kind == DigestKind::Md5 ? files[found->second].md5 : files[found->second].sha256) = true;
        }

    // In the order the bytes lie, so that the image is read front to back.
    std::vector<size_t> order(files.size());
    // Indices are sorted in place of the files, which keeps jobOf valid and leaves the report in
    // walk order. With files at 500, nowhere and 20 the order is 2, 0, 1; the stable sort keeps
    // files of equal position as walked.
    for (size_t i = 0; i < order.size(); i++)
      order[i] = i;
    std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) { return files[a].order < files[b].order; });
    Progress progress(ProgressModeOf(args), files.size(), totalBytes, "verifying");
    for (size_t i : order) {
      FileJob &job = files[i];
      Md5 md5;
      Sha256 sha256;
      std::unique_ptr<std::ifstream> host = hasAgainst ? against.Compare(*job.entry, job.path) : nullptr;
      uint64_t copied = 0;
      const auto sink = [&](const char *data, size_t n) {
        if (job.md5)
          md5.Add(data, n);
        if (job.sha256)
          sha256.Add(data, n);
        // Once CompareBytes returns false the host file is dropped and the rest is not compared,
        // but reading goes on: the digests and the read check still need every byte.
        if (host && !against.CompareBytes(*host, job.path, data, n, copied))
          host.reset();
        progress.Add(n);
        return true;
      };
      // The sink returns true in every case, so it never stops a copy; a host file that differs is
      // no reason to.
      switch (CopyEntryData(tree, *job.entry, buffer, sink, copied, &job.readFailure)) {
        case CopyStatus::Ok:
        case CopyStatus::SinkFailed:
          break;
        // Nothing is added here: the file counts as damaged through the reason CopyEntryData was
        // given readFailure to hold.
        case CopyStatus::Damaged:
          // Every byte came, some from a raw sector that fails its checks.
          break;
        case CopyStatus::ShortRead:
          // The reason must not stay empty, or the prefix would end in a bare colon: "read 4096 of
          // 10000 bytes: " needs a cause after it.
          if (job.readFailure.empty())
            job.readFailure = "the image ends or is damaged there";
          job.readFailure = "read " + std::to_string(copied) + " of " + std::to_string(job.entry->size) +
                            " bytes: " + job.readFailure;
          break;
      }
      if (job.md5)
        job.md5Hex = md5.HexDigest();
      if (job.sha256)
        job.sha256Hex = sha256.HexDigest();
      // No bytes, one file: the bytes were already counted in the sink.
      progress.Add(0, 1);
    }
    progress.Done();

    Check read("files");
    for (const FileJob &job : files)
      if (!job.readFailure.empty())
        read.problems.push_back(job.path + ": " + job.readFailure);
    read.result = read.problems.empty() ? Check::Ok : Check::Failed;
    read.summary = std::to_string(files.size()) + " files, " + HumanBytes(totalBytes) +
                   (read.problems.empty() ? " read" : ", " + std::to_string(read.problems.size()) + " unreadable or damaged");
    checks.push_back(read);

    for (const ListJob &l : lists) {
      Check c(l.path);
      size_t bad = 0;
      for (const ListedDigest &d : l.list.entries) {
        const disc::Entry *e = tree.Find(d.path);
        // A path that is not found and an entry without a job both end as jobOf.end(), so one test
        // covers them.
        const auto found = e ? jobOf.find(e) : jobOf.end();
        if (found == jobOf.end()) {
          c.problems.push_back(d.path + ": not in the image");
        } else {
          const FileJob &job = files[found->second];
          // Comes before the digests are compared: a digest over partial or damaged bytes would
          // only be reported as differing and hide the cause.
          if (!job.readFailure.empty())
            c.problems.push_back(d.path + ": cannot be read");
          else if ((d.kind == DigestKind::Md5 ? job.md5Hex : job.sha256Hex) != d.hex)
            c.problems.push_back(d.path + ": " + DigestName(d.kind) + " differs");
          else
            continue;
        }
        // Only entries with a problem get here, since a match takes the continue. Of 10 entries,
        // one missing and one differing give "2 of 10 files do not match".
        bad++;
      }
      c.result = bad ? Check::Failed : Check::Ok;
      c.summary = bad ? std::to_string(bad) + " of " + std::to_string(l.list.entries.size()) + " files do not match"
                      : std::to_string(l.list.entries.size()) + " files match";
      if (!l.list.passedOver.empty())
        c.summary += "; " + std::to_string(l.list.passedOver.size()) + " lines passed over";
      // Lines passed over are listed among the problems but do not fail the check: its result
      // rests on bad alone.
      for (const std::string &p : l.list.passedOver)
        c.problems.push_back(p);
      checks.push_back(c);
    }
  }
  if (hasAgainst) {
    // Called after the walk and the main pass have made their Compare calls, and before the
    // differences are collected.
    against.Finish();
    Check c("against " + args.Value("against"));
    c.problems = against.Differences();
    c.result = c.problems.empty() ? Check::Ok : Check::Failed;
    c.summary = c.problems.empty() ? "the tree matches the directory"
                                   : std::to_string(c.problems.size()) + " differences";
    checks.push_back(c);
  }

  // The tags cover the image itself: one more pass over its bytes.
  Progress tagProgress(ProgressModeOf(args), 0, disc.ImageSize(), "checking tags");
  const ReadProgress tagRead = [&](uint64_t n) { tagProgress.Add(n); };
  const TagCheck isoMd5 = CheckIsoMd5Tag(disc, tagRead);
  if (isoMd5.found)
    checks.push_back(FromTag("isomd5sum tag", isoMd5));
  const TagCheck xorriso = CheckXorrisoTags(disc, tagRead);
  if (xorriso.found)
    checks.push_back(FromTag("xorriso MD5 tags", xorriso));
  tagProgress.Done();

  PrintChecks(checks, args.Has("json"), args.operands[0]);
  KeepUntilExit(image);
  // One failed check is enough to fail the command, whichever stage it came from.
  const bool failed = std::any_of(checks.begin(), checks.end(), [](const Check &c) { return c.result == Check::Failed; });
  return FinishStdout(failed ? kExitFailure : kExitOk);
}
