// CloneCD: the full-TOC entries give each track's INDEX 01 and each
// session's lead-out; the [TRACK] indexes give the pregap stored before
// it; the .img holds the tracks back to back (containers.md 3.3).
#include <algorithm>
#include <map>
#include <vector>

#include "CdAddress.h"
#include "CloneCdLayout.h"
#include "ContainerParsers.h"
#include "ContainerText.h"

namespace source {

namespace {

// The defaults matter for keys a sheet omits: point -1 matches neither a track nor a lead-out, and
// adr 1 lets an entry without ADR count. hasPlba and hasMsf record which address forms were given,
// since zero is a legal value in both.
struct Entry {
  int64_t session = 0, point = -1, adr = 1, control = 0, plba = 0;
  bool hasPlba = false, hasMsf = false;
  int64_t pmin = 0, psec = 0, pframe = 0;
};

// Here -1 means the key was absent.
struct TrackInfo {
  int64_t mode = -1, index0 = -1, index1 = -1;
};

std::string Trim(const std::string &s) {
  const size_t a = s.find_first_not_of(" \t");
  const size_t b = s.find_last_not_of(" \t");
  return a == std::string::npos ? std::string() : s.substr(a, b - a + 1);
}

// Collects the values as written; apart from section numbers, ranges are left to ParseCloneCd. At
// most one of entry and track is set, naming the section being read, and in other sections both
// are null, so their keys are passed over except TocEntries.
bool ReadSheet(const std::string &text, std::vector<Entry> *entries, std::map<int64_t, TrackInfo> *tracks,
               int64_t *tocEntries, std::string *reason) {
  std::string section;
  bool sawCloneCd = false;
  Entry *entry = nullptr;
  TrackInfo *track = nullptr;
  unsigned lineNumber = 0;
  for (const std::string &raw : SplitLines(text)) {
    lineNumber++;
    const std::string line = Trim(raw);
    if (line.empty() || line[0] == ';')
      continue;
    const std::string where = "line " + std::to_string(lineNumber) + ": ";
    if (line[0] == '[') {
      const size_t close = line.find(']');
      if (close == std::string::npos) {
        *reason = where + "a section without its ]";
        return false;
      }
      const std::vector<std::string> words = SplitWords(line.substr(1, close - 1));
      section = words.empty() ? std::string() : AsciiUpper(words[0]);
      entry = nullptr;
      track = nullptr;
      int64_t n = -1;
      if (section == ccd::kCloneCd) {
        sawCloneCd = true;
      } else if (section == ccd::kEntry) {
        // Numbers must run 0, 1, 2 without a gap, so an entry's number is also its place in the
        // vector.
        if (words.size() != 2 || !ParseInteger(words[1], &n) || n != (int64_t)entries->size()) {
          *reason = where + "[Entry] sections out of order";
          return false;
        }
        if (entries->size() >= ccd::kMaxEntries) {
          *reason = where + "more than " + std::to_string(ccd::kMaxEntries) + " TOC entries";
          return false;
        }
        entries->emplace_back();
        // Taken afresh for each section, because growing the vector may move the earlier entries.
        entry = &entries->back();
      } else if (section == ccd::kTrack) {
        if (words.size() != 2 || !ParseInteger(words[1], &n) || n < 1 || n > kMaxTracks || tracks->count(n)) {
          *reason = where + "a [TRACK] section out of range or twice";
          return false;
        }
        track = &(*tracks)[n];
      }
      continue;
    }
    if (!sawCloneCd) {
      *reason = "no [CloneCD] section first";
      return false;
    }
    const size_t eq = line.find('=');
    if (eq == std::string::npos)
      continue;  // CD-TEXT and other free lines
    const std::string key = AsciiUpper(Trim(line.substr(0, eq)));
    const std::string value = Trim(line.substr(eq + 1));
    int64_t v = 0;
    const bool number = ParseInteger(value, &v);
    // Only values that may be used have to be numbers; other sections can hold free text, and ISRC
    // is text within a track.
    if ((entry || track || (section == ccd::kDisc && key == ccd::kTocEntries)) && !number && key != "ISRC") {
      *reason = where + key + " is not a number";
      return false;
    }
    if (section == ccd::kDisc && key == ccd::kTocEntries)
      *tocEntries = v;
    if (entry) {
      if (key == ccd::kSession)
        entry->session = v;
      else if (key == ccd::kPoint)
        entry->point = v;
      else if (key == ccd::kAdr)
        entry->adr = v;
      else if (key == ccd::kControl)
        entry->control = v;
      else if (key == ccd::kPlba)
        entry->plba = v, entry->hasPlba = true;
      else if (key == ccd::kPMin)
        entry->pmin = v, entry->hasMsf = true;
      else if (key == ccd::kPSec)
        entry->psec = v, entry->hasMsf = true;
      else if (key == ccd::kPFrame)
        entry->pframe = v, entry->hasMsf = true;
    }
    if (track) {
      if (key == ccd::kMode)
        track->mode = v;
      else if (key == ccd::kIndex0)
        track->index0 = v;
      else if (key == ccd::kIndex1)
        track->index1 = v;
    }
  }
  // Reached when the text has nothing but blank lines, comments and other section headers; a key
  // line would have been refused in the loop.
  if (!sawCloneCd) {
    *reason = "no [CloneCD] section";
    return false;
  }
  return true;
}

// The entry's PLBA, from PLBA or its P-MSF, which must agree; false with
// *reason when they do not or lie beyond 99:59:74.
bool EntryAddress(const Entry &e, int64_t *lba, std::string *reason) {
  uint32_t frames = 0;
  // Each clamp is one past the last legal value, so a huge number stays out of range instead of
  // wrapping in the cast: a PSec of 4294967297 would otherwise become 1.
  if (e.hasMsf && (e.pmin < 0 || e.psec < 0 || e.pframe < 0 ||
                   !MsfFrames((unsigned)std::min<int64_t>(e.pmin, 100), (unsigned)std::min<int64_t>(e.psec, 60),
                              (unsigned)std::min<int64_t>(e.pframe, 75), &frames))) {
    *reason = "an address beyond 99:59:74";
    return false;
  }
  // MSF addresses run kDiscPregap frames ahead of LBA, so 00:02:00 goes with PLBA 0.
  if (e.hasPlba && e.hasMsf && e.plba != (int64_t)frames - kDiscPregap) {
    *reason = "PLBA " + std::to_string(e.plba) + " is not its PMin, PSec and PFrame";
    return false;
  }
  *lba = e.hasPlba ? e.plba : (int64_t)frames - kDiscPregap;
  // One past kMaxLba is allowed because a lead-out is an end, the sector after the last one.
  if (*lba < -kDiscPregap || *lba > kMaxLba + 1) {
    *reason = "an address beyond 99:59:74";
    return false;
  }
  return true;
}

}  // namespace

// Turns each track entry into a stretch that ends where the next point begins, less that track's
// own pregap. File offsets come from a running sum of lengths rather than from LBAs, since the
// .img leaves out the gaps between sessions.
bool ParseCloneCd(const ImageSource &ccdFile, SetFiles &files, DiscLayout *layout, std::string *reason) {
  layout->container = "ccd";
  std::string text;
  std::vector<Entry> entries;
  std::map<int64_t, TrackInfo> trackInfo;
  int64_t tocEntries = -1;
  if (!ReadControlText(ccdFile, &text, reason) || !ReadSheet(text, &entries, &trackInfo, &tocEntries, reason))
    return false;
  // TocEntries is optional: it stays -1 when the sheet doesn't give it, and no count is checked.
  if (tocEntries >= 0 && tocEntries != (int64_t)entries.size()) {
    *reason = "TocEntries says " + std::to_string(tocEntries) + ", but " + std::to_string(entries.size()) +
              " entries follow";
    return false;
  }
  // Tracks and lead-outs by session, tracks in order (3.3 step 1).
  std::vector<const Entry *> points;
  for (const Entry &e : entries) {
    if (e.session < 1 || e.session > kMaxTracks) {
      *reason = "an entry of session " + std::to_string(e.session);
      return false;
    }
    if (e.adr == 1 && ((e.point >= 1 && e.point <= ccd::kLastTrackPoint) || e.point == ccd::kLeadOutPoint))
      points.push_back(&e);
  }
  // The lead-out point 0xA2 is above every track number, so it sorts last in its session: 0xA2, 1,
  // 2 becomes 1, 2, 0xA2. Each track's successor is then its end. The pointers stay good because
  // entries no longer grows.
  std::stable_sort(points.begin(), points.end(), [](const Entry *a, const Entry *b) {
    return a->session != b->session ? a->session < b->session : a->point < b->point;
  });
  const int img = files.AddSibling(".img", layout);
  if (img < 0) {
    *reason = "no " + files.Stem() + ".img beside it";
    return false;
  }
  uint64_t sectors = 0;  // .img sectors before the track
  for (size_t i = 0; i < points.size(); i++) {
    const Entry &e = *points[i];
    if (e.point == ccd::kLeadOutPoint)
      continue;
    const std::string name = "track " + std::to_string(e.point);
    // After the sort a track listed twice in a session stands next to itself, and a session
    // without a lead-out ends the list or runs into the next session.
    if (i + 1 >= points.size() || points[i + 1]->session != e.session ||
        (i + 1 < points.size() && points[i + 1]->point == e.point)) {
      *reason = name + ": its session has no lead-out entry after it, or it is listed twice";
      return false;
    }
    const TrackInfo info = trackInfo.count(e.point) ? trackInfo[e.point] : TrackInfo();
    const Entry &next = *points[i + 1];
    const TrackInfo nextInfo =
        next.point != ccd::kLeadOutPoint && trackInfo.count(next.point) ? trackInfo[next.point] : TrackInfo();
    // INDEX 0 at 9850 and INDEX 1 at 10000 give 150. A missing INDEX 0 counts as 0, and a missing
    // or zero INDEX 1 means no pregap.
    auto pregapOf = [](const TrackInfo &t) {
      return t.index1 > 0 ? t.index1 - std::max<int64_t>(0, t.index0) : 0;
    };
    int64_t index1, end;
    std::string why;
    if (!EntryAddress(e, &index1, &why) || !EntryAddress(next, &end, &why)) {
      *reason = name + ": " + why;
      return false;
    }
    // The .img starts at LBA 0: a pregap given for the first track is not
    // in it.
    const int64_t pregap = layout->tracks.empty() ? std::min<int64_t>(pregapOf(info), index1) : pregapOf(info);
    // A first track at LBA 0 with a 150-sector pregap has it cut to min(150, 0) = 0 and starts at
    // 0. A later track at 10000 with the same pregap starts at 9850.
    const int64_t start = index1 - pregap;
    // The next track's pregap is stored as part of that track, so this one stops before it: 10000
    // less 150 ends it at 9850. A lead-out has no pregap to take off.
    if (next.point != ccd::kLeadOutPoint)
      end -= pregapOf(nextInfo);
    // The pregap is negative when INDEX 0 lies after INDEX 1. Refusing end <= start also keeps the
    // unsigned length below from wrapping.
    if (pregap < 0 || pregap > kMaxMsfFrames || start < -kDiscPregap || end <= start) {
      *reason = name + ": addresses out of order";
      return false;
    }
    Track t;
    t.number = (unsigned)e.point;
    t.session = (unsigned)e.session;
    t.control = (uint8_t)(e.control & 15);
    const bool data = (e.control & 4) != 0;
    // The control bits decide between audio and data, whatever MODE says. A data track whose MODE
    // is absent or not 2 is taken as Mode 1.
    t.kind = !data ? TrackKind::Audio : info.mode == 2 ? TrackKind::Mode2 : TrackKind::Mode1;
    t.format = data ? SectorFormat::Raw2352 : SectorFormat::Audio2352;
    t.stride = ccd::kImgSector;
    t.start = (int32_t)start;
    t.length = (uint32_t)(end - start);
    // These sectors are already counted in length, which runs from the pregap's start.
    t.pregap = (uint32_t)pregap;
    t.file = (unsigned)img;
    // After a first track of 9850 sectors, the second lies at 9850 x 2352 = 23167200 in the .img
    // and at 9850 x 96 = 945600 in the .sub.
    t.offset = sectors * ccd::kImgSector;
    t.subchannelOffset = sectors * ccd::kSubSector;
    sectors += t.length;
    layout->tracks.push_back(t);
  }
  // The .sub serves only when it covers every sector of the .img's tracks.
  const int sub = files.AddSibling(".sub", layout);
  // A missing or short .sub is no reason to refuse the set; the tracks then keep their default
  // subchannelFile.
  if (sub >= 0 && files.Size((unsigned)sub) >= sectors * ccd::kSubSector)
    for (Track &t : layout->tracks)
      t.subchannelFile = sub;
  return true;
}

}  // namespace source
