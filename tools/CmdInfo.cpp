// info: every tree the image holds, served or not, the chosen tree's counts,
// and the boot catalog.
#include <algorithm>
#include <cstdio>
#include <string>

#include "Commands.h"
#include "Format.h"
#include "JsonWriter.h"

namespace {

// Caps the skipped entries that the text report prints for each tree. With --verbose, and in JSON,
// the full list goes out.
const size_t kLeftOutShown = 5;

// The zero defaults matter: without a tree RunInfo never calls Count, and the JSON still prints
// these fields, as 0.
struct Totals {
  unsigned long long directories = 0, files = 0, links = 0, others = 0, bytes = 0;
};

// Only regular files add to bytes, so the total size leaves out whatever size a directory, link or
// device entry records.
Totals Count(const disc::Tree &tree) {
  Totals t;
  WalkTree(tree, tree.Root(), [&](const WalkStep &step) {
    switch (step.entry->kind) {
      case disc::EntryKind::Directory:
        t.directories++;
        break;
      case disc::EntryKind::File:
        t.files++;
        t.bytes += step.entry->size;
        break;
      case disc::EntryKind::Symlink:
        t.links++;
        break;
      default:
        t.others++;
    }
    return true;
  });
  return t;
}

// Values line up from column 16, but at least one space always follows the colon. "Label:" is
// padded from 6 to 15 characters, while "Symbolic links:" already fills 15 and grows to 16, so its
// value starts one column further right.
void Line(std::string &out, const std::string &title, const std::string &value) {
  std::string head = title + ":";
  head.resize(std::max<size_t>(15, head.size() + 1), ' ');
  out += head + value + "\n";
}

// snprintf cuts the text at the buffer's end instead of running past it, so a longer wording here
// may need a larger buffer. The cast makes the size match %llu whatever integer type the field
// has.
std::string BootLine(const disc::BootEntry &b) {
  char line[200];
  std::snprintf(line, sizeof line, "entry %u: %s, %s emulation, %s, load segment 0x%04x, %u sectors, %llu bytes",
                b.index, disc::BootPlatformName(b.platform), BootEmulationText(b.emulation), b.bootable ? "bootable" : "not bootable",
                b.loadSegment, b.sectorCount, (unsigned long long)b.size);
  return line;
}

// A tree that isn't served gives only its reason. For a served one the label is printed even when
// empty, while the other details appear only if they were recorded.
std::string TreeLine(const disc::TreeInfo &t, bool utc) {
  std::string line = std::string(TreeTitle(t.kind)) + ": ";
  if (!t.served)
    return line + "not served: " + ReasonOf(t);
  line += "served";
  if (!t.revision.empty())
    line += ", revision " + t.revision;
  line += ", label " + Quoted(t.label);
  if (!t.volumeSet.empty())
    line += ", volume set " + Quoted(t.volumeSet);
  if (!t.applicationId.empty())
    line += ", application " + Quoted(t.applicationId);
  if (t.created.valid)
    line += ", recorded " + FormatDate(t.created, utc);
  if (t.modified.valid)
    line += ", modified " + FormatDate(t.modified, utc);
  return line;
}

// What info tells goes out whatever the image holds; with no tree to read
// it ends as every other command would.
int Finish(const Arguments &args, const OpenedImage &image) {
  // A disc of audio tracks only has no tree to refuse: its tracks are
  // what info is for there.
  if (image.tree || image.disc->Trees().empty())
    return FinishStdout(kExitOk);
  // The report has to leave the buffer before the error is written, or the two could appear in the
  // wrong order where both go to the same terminal.
  FlushStdout();
  ReportError("cannot read image " + Quoted(args.operands[0]) + ": " + image.notServed);
  return FinishStdout(kExitBadImage);
}

std::string TrackLine(const disc::TrackEntry &t, const disc::Contents &toc) {
  std::string line = "track " + std::to_string(t.number) + ": " + t.kind + ", " + t.format +
                     "-byte sectors, session " + std::to_string(t.session) + ", blocks " + std::to_string(t.start);
  // The last block is inclusive, hence the minus 1: start 1000 and length 300 give "1000-1299". A
  // length of 0 would put the end before the start, so the range is left open as "1000 on".
  line += t.length ? "-" + std::to_string(t.start + (int64_t)t.length - 1) : std::string(" on");
  line += " (" + std::to_string(t.length) + " sectors";
  if (t.kind == "audio") {
    // CD audio plays 75 sectors a second, and the division drops a partial second: 13574 sectors
    // give 180 seconds, printed as "3:00".
    const uint64_t seconds = t.length / 75;
    char time[32];
    std::snprintf(time, sizeof time, ", %llu:%02llu", (unsigned long long)(seconds / 60),
                  (unsigned long long)(seconds % 60));
    line += time;
  }
  line += ")";
  // Marks the track the file system was read from, and names the block when the volume doesn't
  // begin where the track does.
  if (t.number == toc.readTrack)
    line += toc.volumeStart == t.start ? ", read" : ", read from block " + std::to_string(toc.volumeStart);
  return line;
}

// Adds its keys to an object the caller has already opened and closes later. RunInfo calls it only
// when there are tracks, so a consumer of the JSON must expect these keys to be absent.
void JsonContents(JsonWriter &json, const disc::Contents &toc) {
  json.Key("container");
  json.String(toc.container);
  json.Key("readTrack");
  json.Unsigned(toc.readTrack);
  json.Key("readSession");
  json.Unsigned(toc.readSession);
  json.Key("volumeStart");
  json.Unsigned((unsigned long long)toc.volumeStart);
  json.Key("sessions");
  json.BeginArray();
  for (const disc::SessionEntry &s : toc.sessions) {
    json.BeginObject();
    json.Key("session");
    json.Unsigned(s.number);
    json.Key("firstTrack");
    json.Unsigned(s.firstTrack);
    json.Key("lastTrack");
    json.Unsigned(s.lastTrack);
    json.Key("start");
    json.Unsigned((unsigned long long)s.start);
    json.EndObject();
  }
  json.EndArray();
  json.Key("tracks");
  json.BeginArray();
  for (const disc::TrackEntry &t : toc.tracks) {
    json.BeginObject();
    json.Key("track");
    json.Unsigned(t.number);
    json.Key("session");
    json.Unsigned(t.session);
    json.Key("kind");
    json.String(t.kind);
    json.Key("format");
    json.String(t.format);
    json.Key("start");
    json.Unsigned((unsigned long long)t.start);
    json.Key("length");
    json.Unsigned(t.length);
    json.EndObject();
  }
  json.EndArray();
}

}  // namespace

// Both the text report and the JSON "emulation" value come from here, so a change of wording also
// changes the JSON output.
const char *BootEmulationText(uint8_t emulation) {
  // "no emulation" reads better than "none emulation" in a sentence.
  return emulation == 0 ? "no" : disc::BootEmulationName(emulation);
}

// Opens the image, counts the chosen tree, then builds either JSON or text. Both ways end in
// Finish, which picks the exit code, so a missing tree doesn't stop the report.
int RunInfo(const Arguments &args) {
  OpenedImage image;
  const int status = OpenForCommand(args, image, true);
  if (status != kExitOk)
    return status;
  const bool utc = args.Has("utc");
  // After a successful open the disc is relied on without a check, but image.tree can still be
  // null and is tested before each use.
  const disc::Disc &d = *image.disc;
  Totals totals;
  if (image.tree)
    totals = Count(*image.tree);

  if (args.Has("json")) {
    JsonWriter json;
    json.BeginObject();
    json.Key("fileSystem");
    if (image.tree)
      json.String(TreeKey(image.tree->Kind()));
    else
      json.Null();
    json.Key("chosenBecause");
    json.String(image.tree ? image.chosenBecause : std::string());
    json.Key("label");
    json.String(image.Info() ? image.Info()->label : std::string());
    json.Key("imageSize");
    json.Unsigned(d.ImageSize());
    json.Key("directories");
    json.Unsigned(totals.directories);
    json.Key("files");
    json.Unsigned(totals.files);
    json.Key("symlinks");
    json.Unsigned(totals.links);
    json.Key("totalSize");
    json.Unsigned(totals.bytes);
    json.Key("trees");
    json.BeginArray();
    for (const disc::TreeInfo &t : d.Trees()) {
      json.BeginObject();
      json.Key("fileSystem");
      json.String(TreeKey(t.kind));
      json.Key("served");
      json.Bool(t.served);
      // Unlike the text line, an unserved tree keeps its label, dates and other fields here; the
      // reason is an extra key.
      if (!t.served) {
        json.Key("reason");
        json.String(t.reason);
      }
      json.Key("label");
      json.String(t.label);
      json.Key("revision");
      json.String(t.revision);
      json.Key("volumeSet");
      json.String(t.volumeSet);
      json.Key("applicationId");
      json.String(t.applicationId);
      json.Key("created");
      json.Date(t.created);
      json.Key("modified");
      json.Date(t.modified);
      json.Key("claimedSize");
      json.Unsigned(t.claimedSize);
      json.Key("skipped");
      json.BeginArray();
      for (const std::string &s : t.skipped)
        json.String(s);
      json.EndArray();
      json.EndObject();
    }
    json.EndArray();
    json.Key("bootable");
    // True as soon as the catalog has one entry, even if that entry's own "bootable" is false.
    json.Bool(!d.BootEntries().empty());
    json.Key("boot");
    json.BeginArray();
    for (const disc::BootEntry &b : d.BootEntries()) {
      json.BeginObject();
      json.Key("entry");
      json.Unsigned(b.index);
      json.Key("platform");
      json.String(disc::BootPlatformName(b.platform));
      json.Key("emulation");
      json.String(BootEmulationText(b.emulation));
      json.Key("bootable");
      json.Bool(b.bootable);
      json.Key("loadSegment");
      json.Unsigned(b.loadSegment);
      json.Key("sectors");
      json.Unsigned(b.sectorCount);
      json.Key("loadBlock");
      json.Unsigned(b.loadBlock);
      json.Key("size");
      json.Unsigned(b.size);
      json.EndObject();
    }
    json.EndArray();
    if (!d.BootReason().empty()) {
      json.Key("bootReason");
      json.String(d.BootReason());
    }
    if (!d.TableOfContents().tracks.empty())
      JsonContents(json, d.TableOfContents());
    json.EndObject();
    // The document is completed before Finish can report an error, so the JSON is whole even when
    // the exit code is kExitBadImage.
    json.Finish();
    return Finish(args, image);
  }

  // The text is gathered in one string and written in a single call at the end.
  std::string out;
  std::string chosen = image.tree ? TreeTitle(image.tree->Kind()) : "none served";
  if (image.tree && !image.chosenBecause.empty())
    chosen += " (" + image.chosenBecause + ")";
  Line(out, "File system", chosen);
  if (image.Info())
    Line(out, "Label", image.Info()->label);
  if (image.tree) {
    Line(out, "Directories", std::to_string(totals.directories));
    Line(out, "Files", std::to_string(totals.files));
    if (totals.links)
      Line(out, "Symbolic links", std::to_string(totals.links));
    Line(out, "Total size", std::to_string(totals.bytes) + " bytes (" + HumanBytes(totals.bytes) + ")");
  }
  const std::string truncation = Truncation(image);
  if (!truncation.empty())
    Line(out, "Truncated", truncation);
  out += "Trees:\n";
  const bool verbose = args.Has("verbose");
  for (const disc::TreeInfo &t : d.Trees()) {
    out += "  " + TreeLine(t, utc) + "\n";
    // A damaged or cut image may leave out most of a tree: a count and the
    // first few, unless all are asked for.
    const size_t shown = verbose ? t.skipped.size() : std::min(t.skipped.size(), kLeftOutShown);
    // With 7 skipped entries and no --verbose this reads "left out: 7 entries, the first 5
    // (--verbose lists all):"; with 5 or fewer it ends in a plain colon.
    if (!t.skipped.empty())
      out += "    left out: " + std::to_string(t.skipped.size()) + (t.skipped.size() == 1 ? " entry" : " entries") +
             (shown < t.skipped.size() ? ", the first " + std::to_string(shown) + " (--verbose lists all):" : ":") +
             "\n";
    for (size_t i = 0; i < shown; i++)
      out += "      " + t.skipped[i] + "\n";
  }
  // An empty catalog has two wordings: the disc's own reason if it gives one, otherwise that there
  // is no El Torito catalog.
  if (d.BootEntries().empty())
    Line(out, "Bootable", d.BootReason().empty() ? "no (no El Torito boot catalog)" : "no: " + d.BootReason());
  else
    out += "Boot catalog:\n";
  for (const disc::BootEntry &b : d.BootEntries())
    out += "  " + BootLine(b) + "\n";
  const disc::Contents &toc = d.TableOfContents();
  if (!toc.tracks.empty()) {
    std::string sessions = std::to_string(toc.sessions.size());
    if (!toc.container.empty())
      sessions += " (" + toc.container + ")";
    Line(out, "Sessions", sessions);
    out += "Tracks:\n";
    for (const disc::TrackEntry &t : toc.tracks)
      out += "  " + TrackLine(t, toc) + "\n";
    if (toc.readTrack == 0)
      out += "  (audio tracks only: no file system; \"dvd-image track\" writes them as WAV)\n";
  }
  // Must come before Finish, which flushes standard output and may then add the error.
  WriteStdout(out);
  return Finish(args, image);
}
