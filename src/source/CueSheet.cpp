// Cue sheets through libcue, which parses the sheet; a scan of its lines
// first takes what libcue 2.2.1 does not give (the FILE types, the REM
// SESSION markers and their gaps), refuses commands and times it would
// take wrongly, and names CDG and CD-i modes by twins libcue knows.
#include <cstring>
#include <mutex>
#include <vector>

#include "CdAddress.h"
#include "ContainerParsers.h"
#include "ContainerText.h"
#include "CueLayout.h"
#include "WaveFile.h"

#ifdef DVD_HAVE_LIBCUE
#include <libcue.h>
#endif

namespace source {

namespace {

// What the scan learns about one TRACK that Lay needs beside libcue's answer.
struct ScannedTrack {
  // Points into the constant cue::kModes table; ScanSheet refuses a track before storing it with a
  // null mode.
  const cue::Mode *mode = nullptr;
  unsigned fileRun = 0;  // which FILE command it follows
  unsigned session = 1;
  bool newSession = false;     // first track after a REM SESSION change
  uint32_t sessionGap = 0;     // lead-out + lead-in before it
  uint32_t sessionPregap = 0;  // REM PREGAP, or the default
  bool hasPregap = false;      // a PREGAP command
  bool hasIndex1 = false;
};

// Result of ScanSheet. tracks is in sheet order and is later paired by position with the
// SheetTrack list.
struct Scan {
  // The sheet rewritten for libcue, one line for each line of the original.
  std::string libcueText;
  // The type of each FILE command in order; ScannedTrack::fileRun indexes it.
  std::vector<cue::FileType> runs;
  std::vector<ScannedTrack> tracks;
};

// Matches exactly, so the caller passes the name in upper case.
const cue::Mode *FindMode(const std::string &name) {
  for (const cue::Mode &m : cue::kModes)
    if (name == m.name)
      return &m;
  return nullptr;
}

bool IsCommand(const std::string &word) {
  for (const char *c : cue::kCommands)
    if (word == c)
      return true;
  return false;
}

// Goes through the sheet once, checking each line and adding its rewritten form to libcueText. The
// session values gathered from REM lines wait in local variables until the next TRACK takes them.
bool ScanSheet(const std::string &text, Scan *scan, std::string *reason) {
  unsigned session = 0;  // none named yet
  uint32_t leadOut = 0, leadIn = cue::kLeadIn, remPregap = cue::kSessionPregap;
  bool leadOutNamed = false, pendingSession = false, fileBeforeTrack = false;
  unsigned lineNumber = 0;
  for (const std::string &line : SplitLines(text)) {
    lineNumber++;
    const std::string where = "line " + std::to_string(lineNumber) + ": ";
    std::vector<std::string> words = SplitWords(line);
    if (words.empty()) {
      scan->libcueText += "\n";
      continue;
    }
    const std::string command = AsciiUpper(words[0]);
    // Quotes only around a whole word, and no control bytes: libcue's
    // scanner stops at either, but in a comment.
    for (size_t i = 0; command != "REM" && i < words.size(); i++)
      for (char c : words[i])
        if (c == '"' || ((unsigned char)c < 0x20 && c != '\t') || c == 0x7F) {
          *reason = where + (c == '"' ? "a stray quote" : "a control byte");
          return false;
        }
    if (!IsCommand(command)) {
      *reason = where + "unknown command " + words[0].substr(0, 32);
      return false;
    }
    // libcue is given each command in one spelling: keywords upper case,
    // names quoted, numbers as written once checked.
    // Every command but REM takes words after it; CATALOG and ISRC one.
    if (command != "REM" &&
        (words.size() < 2 || ((command == "CATALOG" || command == "ISRC") && words.size() != 2))) {
      *reason = where + command + " is malformed";
      return false;
    }
    // A FILE starts the next TRACK's data: one track is not read across
    // two files.
    if (fileBeforeTrack && (command == "INDEX" || command == "PREGAP" || command == "POSTGAP" ||
                            command == "FLAGS" || command == "ISRC")) {
      *reason = where + command + " after a FILE, before its TRACK";
      return false;
    }
    if (command == "FILE")
      fileBeforeTrack = true;
    if (command == "TRACK")
      fileBeforeTrack = false;
    std::string forLibcue = command;
    for (size_t i = 1; i < words.size(); i++)
      forLibcue += " " + words[i];
    if (command == "REM") {
      // REM keeps its text from the original line, not from the split words, so quotes and spacing
      // survive: "  rem Date 1999" becomes "REM Date 1999".
      const size_t keyword = line.find_first_not_of(" \t");
      forLibcue = "REM" + line.substr(keyword + 3);
    } else if (command == "FLAGS") {
      forLibcue = "FLAGS";
      for (size_t i = 1; i < words.size(); i++) {
        const std::string flag = AsciiUpper(words[i]);
        if (flag != "DCP" && flag != "4CH" && flag != "PRE" && flag != "SCMS") {
          *reason = where + "unknown flag " + words[i].substr(0, 16);
          return false;
        }
        forLibcue += " " + flag;
      }
    } else if (command != "REM" && command != "CATALOG" && command != "ISRC" && command != "TRACK" &&
               command != "INDEX" && command != "PREGAP" && command != "POSTGAP") {
      // FILE, CDTEXTFILE and the CD-TEXT strings: one quoted string.
      std::string text;
      // Joins the words with single blanks, so TITLE Some Song becomes TITLE "Some Song". For FILE
      // the last word is left out, being the type that is added further down.
      for (size_t i = 1; i < words.size() - (command == "FILE" ? 1 : 0); i++)
        text += (i > 1 ? " " : "") + words[i];
      forLibcue = command + " \"" + text + "\"";
    }
    if (command == "FILE") {
      // A file name with blanks must be quoted in the sheet, or it splits into more words and is
      // refused here.
      if (words.size() != 3) {
        *reason = where + "FILE needs a name and a type";
        return false;
      }
      const std::string type = AsciiUpper(words[2]);
      if (type != "BINARY" && type != "MOTOROLA" && type != "WAVE") {
        *reason = where + "FILE type " + words[2].substr(0, 16) + " (encoded audio) is not read";
        return false;
      }
      scan->runs.push_back(type == "MOTOROLA" ? cue::FileType::Motorola
                           : type == "WAVE"   ? cue::FileType::Wave
                                              : cue::FileType::Binary);
      forLibcue += " " + type;
    } else if (command == "TRACK") {
      int64_t number = 0;
      if (scan->tracks.size() >= kMaxTracks) {
        *reason = where + "more than 99 tracks";
        return false;
      }
      // The number is checked for its range only; Lay numbers tracks by their place in the sheet.
      if (words.size() != 3 || !ParseInteger(words[1], &number) || number < 1 || number > kMaxTracks) {
        *reason = where + "TRACK needs a number from 1 to 99 and a mode";
        return false;
      }
      // Also keeps runs.size() - 1 below from wrapping around.
      if (scan->runs.empty()) {
        *reason = where + "TRACK before any FILE";
        return false;
      }
      // Each TRACK checks the one before it; the last track is checked after the loop.
      if (!scan->tracks.empty() && !scan->tracks.back().hasIndex1) {
        *reason = "track " + std::to_string(scan->tracks.size()) + " has no INDEX 01";
        return false;
      }
      ScannedTrack t;
      t.mode = FindMode(AsciiUpper(words[2]));
      if (!t.mode) {
        *reason = where + "unknown track mode " + words[2].substr(0, 16);
        return false;
      }
      t.fileRun = (unsigned)scan->runs.size() - 1;
      // Tracks before any REM SESSION belong to session 1.
      if (session == 0)
        session = 1;
      t.session = session;
      // The first track never gets a gap, though a REM SESSION 01 ahead of it also sets
      // pendingSession.
      if (pendingSession && !scan->tracks.empty()) {
        t.newSession = true;
        // With nothing named, the gap after session 1 is 6750 + 4500 = 11250 frames, and after a
        // later session 2250 + 4500 = 6750.
        const uint32_t defaultLeadOut = scan->tracks.back().session == 1 ? cue::kFirstLeadOut : cue::kLaterLeadOut;
        t.sessionGap = (leadOutNamed ? leadOut : defaultLeadOut) + leadIn;
        t.sessionPregap = remPregap;
      }
      // The REM values serve one TRACK only, so they go back to their defaults here. leadOut may
      // keep its old value because leadOutNamed guards it.
      pendingSession = false;
      leadOutNamed = false;
      leadIn = cue::kLeadIn;
      remPregap = cue::kSessionPregap;
      scan->tracks.push_back(t);
      forLibcue = "TRACK " + std::to_string(number) + " " + t.mode->libcueMode;
    } else if (command == "INDEX" || command == "PREGAP" || command == "POSTGAP") {
      uint32_t frames;
      const size_t timeWord = command == "INDEX" ? 2 : 1;
      int64_t index = 0;
      if (words.size() != timeWord + 1 ||
          (command == "INDEX" && (!ParseInteger(words[1], &index) || index < 0 || index > 99))) {
        *reason = where + command + " is malformed";
        return false;
      }
      if (!ParseMsfText(words[timeWord], &frames)) {
        *reason = where + words[timeWord].substr(0, 16) + " is not a time up to 99:59:74";
        return false;
      }
      if (scan->tracks.empty()) {
        *reason = where + command + " before any TRACK";
        return false;
      }
      // Remembered apart from the length, so that even PREGAP 00:00:00 stops Lay from adding the
      // session's default pregap.
      if (command == "PREGAP")
        scan->tracks.back().hasPregap = true;
      if (command == "INDEX" && index == 1)
        scan->tracks.back().hasIndex1 = true;
      forLibcue =
          command + (command == "INDEX" ? " " + std::to_string(index) : std::string()) + " " + words[timeWord];
    } else if (command == "REM" && words.size() >= 3) {
      // Other remarks fall through unread and reach libcue as comments.
      const std::string what = AsciiUpper(words[1]);
      uint32_t frames = 0;
      if (what == "SESSION") {
        int64_t n = 0;
        // Session numbers may repeat but not go back.
        if (!ParseInteger(words[2], &n) || n < 1 || n > kMaxTracks || (unsigned)n < session) {
          *reason = where + "REM SESSION " + words[2].substr(0, 16) + " out of order";
          return false;
        }
        // Or-ing keeps the change alive when the same REM SESSION is repeated before the next
        // TRACK.
        pendingSession = pendingSession || (unsigned)n != session;
        session = (unsigned)n;
      } else if (what == "LEAD-OUT" || what == "LEAD-IN" || (what == "PREGAP" && pendingSession)) {
        // LEAD-OUT and LEAD-IN count wherever they stand between two TRACKs, but REM PREGAP only
        // after a session change; otherwise it is a plain remark.
        if (!ParseMsfText(words[2], &frames)) {
          *reason = where + words[2].substr(0, 16) + " is not a time up to 99:59:74";
          return false;
        }
        if (what == "LEAD-OUT") {
          leadOut = frames;
          leadOutNamed = true;
        } else if (what == "LEAD-IN") {
          leadIn = frames;
        } else {
          remPregap = frames;
        }
      }
    }
    scan->libcueText += forLibcue + "\n";
  }
  if (scan->tracks.empty()) {
    *reason = "no tracks";
    return false;
  }
  if (!scan->tracks.back().hasIndex1) {
    *reason = "track " + std::to_string(scan->tracks.size()) + " has no INDEX 01";
    return false;
  }
  return true;
}

// One track as libcue parsed it, in frames of its FILE.
struct SheetTrack {
  std::string file;
  // -1 means libcue gave no such value.
  long index1 = 0, index0 = -1, length = -1, zeroPre = -1, zeroPost = -1;
  // Bits of the Q subchannel control field: 1 pre-emphasis, 2 copy permitted, 8 four channels. Lay
  // adds 4 for data tracks.
  uint8_t control = 0;
};

#ifdef DVD_HAVE_LIBCUE
bool CueSheetsReadHere() { return true; }

// Copies what Lay needs out of libcue's tree and frees the tree before returning. On failure
// *tracks may be partly filled.
bool ParseWithLibcue(const Scan &scan, std::vector<SheetTrack> *tracks, std::string *reason) {
  // libcue's parser keeps its state in globals.
  static std::mutex parserLock;
  // Held until the function returns, so parsing, reading and freeing happen under one lock.
  std::lock_guard<std::mutex> hold(parserLock);
  Cd *cd = cue_parse_string(scan.libcueText.c_str());
  if (!cd) {
    *reason = "malformed (libcue refused it)";
    return false;
  }
  const int n = cd_get_ntrack(cd);
  // Lay pairs the two lists by position, so a differing count must fail here.
  bool ok = n == (int)scan.tracks.size();
  for (int i = 1; ok && i <= n; i++) {
    const ::Track *t = cd_get_track(cd, i);
    SheetTrack s;
    const char *name = t ? track_get_filename(t) : nullptr;
    if (!name) {
      // Leaves the loop instead of returning, so that cd_delete still runs.
      ok = false;
      break;
    }
    // Copied into a std::string, because the name belongs to the tree that cd_delete frees.
    s.file = name;
    s.index1 = track_get_start(t);
    s.index0 = track_get_index(t, 0);
    s.length = track_get_length(t);
    s.zeroPre = track_get_zero_pre(t);
    s.zeroPost = track_get_zero_post(t);
    s.control = (uint8_t)((track_is_set_flag(t, FLAG_PRE_EMPHASIS) ? 1 : 0) |
                          (track_is_set_flag(t, FLAG_COPY_PERMITTED) ? 2 : 0) |
                          (track_is_set_flag(t, FLAG_FOUR_CHANNEL) ? 8 : 0));
    tracks->push_back(s);
  }
  cd_delete(cd);
  if (!ok)
    *reason = "malformed (libcue read other tracks)";
  return ok;
}
#else
bool CueSheetsReadHere() { return false; }

bool ParseWithLibcue(const Scan &, std::vector<SheetTrack> *, std::string *reason) {
  *reason = "not read by this build (it has no libcue)";
  return false;
}
#endif

// Places the tracks one after another, following two positions at once: cursor on the disc and
// runBytes in the current FILE. Gaps that are not stored move only the cursor.
bool Lay(const Scan &scan, const std::vector<SheetTrack> &sheet, SetFiles &files, DiscLayout *layout,
         std::string *reason) {
  // Index in layout->files for each FILE command, -1 until its first track is reached.
  std::vector<int> runFile(scan.runs.size(), -1);
  int64_t cursor = 0;     // disc address after the previous track
  uint64_t runBytes = 0;  // where this track starts in the current FILE
  uint64_t runEnd = 0;    // where the FILE's sectors end
  for (size_t i = 0; i < sheet.size(); i++) {
    const SheetTrack &s = sheet[i];
    const ScannedTrack &scanned = scan.tracks[i];
    const cue::Mode &mode = *scanned.mode;
    const std::string name = "track " + std::to_string(i + 1);
    // A reference, so the index set for the first track of a FILE is found again by its later
    // tracks.
    int &file = runFile[scanned.fileRun];
    const bool firstInRun = file < 0;
    if (firstInRun) {
      file = files.Add(s.file, layout, reason);
      if (file < 0)
        return false;
      runBytes = 0;
      runEnd = files.Size((unsigned)file);
      if (scan.runs[scanned.fileRun] == cue::FileType::Wave) {
        // Times count frames of the samples after the WAVE header.
        const std::shared_ptr<ImageSource> wav = files.Open(layout->files[(unsigned)file]);
        uint64_t bytes = 0;
        if (!wav || !FindWaveData(*wav, &runBytes, &bytes, reason)) {
          *reason = NameOf(s.file) + ": " + (wav ? *reason : "cannot be read");
          return false;
        }
        // runBytes now points at the first sample, so the header and any chunks after the samples
        // stay out of the track.
        runEnd = runBytes + bytes;
      }
    }
    if (scan.runs[scanned.fileRun] == cue::FileType::Wave && mode.kind != TrackKind::Audio) {
      *reason = name + ": a data track in a WAVE file";
      return false;
    }
    if (s.index1 < 0 || s.index1 > (long)kMaxMsfFrames) {
      *reason = name + ": no INDEX 01 as libcue reads it";
      return false;
    }
    if (s.index0 >= 0 && s.index0 > s.index1) {
      *reason = name + ": INDEX 00 after INDEX 01";
      return false;
    }
    // The first track of a FILE stores it from its first frame; later ones
    // from INDEX 00, or INDEX 01 without one.
    const long storedFrom = firstInRun ? 0 : s.index0 >= 0 ? s.index0 : s.index1;
    Track t;
    t.number = (unsigned)(i + 1);
    t.session = scanned.session;
    t.kind = mode.kind;
    t.format = mode.format;
    t.stride = mode.stride;
    t.subchannel = mode.subchannel;
    // Only audio is swapped; data tracks in a MOTOROLA file are taken as they are.
    t.byteSwapped = mode.kind == TrackKind::Audio && scan.runs[scanned.fileRun] == cue::FileType::Motorola;
    t.control = (uint8_t)(s.control | (mode.kind == TrackKind::Audio ? 0 : 4));
    t.file = (unsigned)file;
    t.offset = runBytes;
    // With INDEX 00 at frame 1000 and INDEX 01 at 1150, a later track stores a pregap of 150. The
    // first track of a FILE with INDEX 01 at 33 stores 33.
    t.pregap = (uint32_t)(s.index1 - storedFrom);
    // PREGAP: libcue's zero pregap, unless INDEX 00 made it the stored one.
    t.unstoredPregap = s.index0 < 0 && s.zeroPre > 0 ? (uint32_t)s.zeroPre : 0;
    t.postgap = s.zeroPost > 0 ? (uint32_t)s.zeroPost : 0;
    if (i == 0) {
      // Address 0 is where INDEX 01 falls when the pregap is no longer than kDiscPregap. A stored
      // pregap then begins at a negative address: 33 stored frames give start -33.
      const int64_t index1 = std::max<int64_t>(0, (int64_t)t.pregap + t.unstoredPregap - kDiscPregap);
      t.start = (int32_t)(index1 - t.pregap);
    } else {
      if (scanned.newSession) {
        // After a first session ending at 20000, the default gap moves the cursor to 31250. With
        // no pregap in the sheet, 150 more frames put the track's start at 31400.
        cursor += scanned.sessionGap;
        if (t.pregap == 0 && !scanned.hasPregap)
          t.unstoredPregap = scanned.sessionPregap;
      }
      // Compared in 64 bits, before the narrowing to int32_t below.
      if (cursor + t.unstoredPregap > kMaxLba) {
        *reason = name + " lies beyond the disc's 99:59:74";
        return false;
      }
      // start is the address of the first stored frame, so an unstored pregap lies just before it.
      t.start = (int32_t)(cursor + t.unstoredPregap);
    }
    // The length: up to the next track's first stored frame in this FILE,
    // else the rest of the file.
    const bool lastInRun = i + 1 == sheet.size() || scan.tracks[i + 1].fileRun != scanned.fileRun;
    int64_t frames;
    if (!lastInRun) {
      const SheetTrack &next = sheet[i + 1];
      const long nextFrom = next.index0 >= 0 ? next.index0 : next.index1;
      frames = (int64_t)nextFrom - storedFrom;
      // The next track must begin after this one's INDEX 01. As storedFrom is never past index1,
      // this also makes frames at least 1.
      if (nextFrom <= s.index1) {
        *reason = "track " + std::to_string(i + 2) + " starts before " + name + " in " + s.file;
        return false;
      }
    } else {
      // The comparison comes first because the subtraction is unsigned and would wrap if earlier
      // tracks ran past the end. A partial sector at the end is dropped.
      frames = runEnd > runBytes ? (int64_t)((runEnd - runBytes) / t.stride) : 0;
      // At least one frame must follow the stored pregap.
      if (frames < (int64_t)t.pregap + 1) {
        *reason = NameOf(layout->files[(unsigned)file]) + " is too short for " + name;
        return false;
      }
      if (frames > (int64_t)kMaxMsfFrames)
        frames = kMaxMsfFrames + 1;  // the check below names it
    }
    t.length = (uint32_t)std::min<int64_t>(frames, (int64_t)kMaxMsfFrames + 1);
    // Uses this track's own stride, since tracks of one FILE may differ in sector size: 4000
    // frames of 2352 bytes move it on by 9408000.
    runBytes += (uint64_t)t.length * t.stride;
    cursor = (int64_t)t.start + t.length + t.postgap;
    layout->tracks.push_back(t);
  }
  return true;
}

}  // namespace

bool CueSheetsRead() { return CueSheetsReadHere(); }

bool ParseCueSheet(const ImageSource &cue, SetFiles &files, DiscLayout *layout, std::string *reason) {
  std::string text;
  Scan scan;
  std::vector<SheetTrack> sheet;
  layout->container = "cue";
  // Each step needs the one before it, and && stops at the first failure, leaving that step's
  // *reason.
  return ReadControlText(cue, &text, reason) && ScanSheet(text, &scan, reason) &&
         ParseWithLibcue(scan, &sheet, reason) && Lay(scan, sheet, files, layout, reason);
}

}  // namespace source
