// cdrdao: tracks follow one another from LBA 0; each is its statements
// in order, a stretch of one file with zeros (not stored) before or after
// it; START puts INDEX 01 into it (containers.md 7).
#include <vector>

#include "CdAddress.h"
#include "CdrdaoTocLayout.h"
#include "ContainerParsers.h"
#include "ContainerText.h"
#include "WaveFile.h"

namespace source {

namespace {

// A word, a single brace or comma, or a string with its quotes taken off. The quoted flag is all
// that tells the string "{" from the brace.
struct Token {
  std::string text;
  bool quoted = false;
};

// Splits the text in one pass. A // starts a comment only where a token could start; inside a
// word, as in a//b, it stays part of the word.
bool Tokenize(const std::string &text, std::vector<Token> *tokens, std::string *reason) {
  size_t i = 0;
  while (i < text.size()) {
    const char c = text[i];
    if (c == ' ' || c == '\t' || c == '\r' || c == '\n') {
      i++;
    } else if (c == '/' && i + 1 < text.size() && text[i + 1] == '/') {
      const size_t end = text.find('\n', i);
      i = end == std::string::npos ? text.size() : end;
    } else if (c == '"') {
      std::string s;
      for (i++; i < text.size() && text[i] != '"'; i++) {
        // A backslash is dropped and the character after it taken as it stands, so \" does not end
        // the string.
        if (text[i] == '\\' && i + 1 < text.size())
          i++;
        s += text[i];
      }
      if (i >= text.size()) {
        *reason = "a string without its closing quote";
        return false;
      }
      i++;
      tokens->push_back({s, true});
    } else if (c == '{' || c == '}' || c == ',') {
      tokens->push_back({std::string(1, c), false});
      i++;
    } else {
      // c is none of the stop characters here, so the word has at least one character and the loop
      // moves on.
      const size_t end = text.find_first_of(" \t\r\n\"{},", i);
      tokens->push_back({text.substr(i, end == std::string::npos ? std::string::npos : end - i), false});
      i = end == std::string::npos ? text.size() : end;
    }
  }
  return true;
}

// Expects the name in upper case, as Parser::Upper gives it. The result points into the static
// table, so a TocTrack can keep it.
const toc::Mode *FindMode(const std::string &name) {
  for (const toc::Mode &m : toc::kModes)
    if (name == m.name)
      return &m;
  return nullptr;
}

// Tells an optional time from the next statement's keyword. A quoted name such as "01.bin" is not
// a time; a # offset passes too, so callers that want none test for it.
bool IsTime(const Token &t) {
  return !t.quoted && !t.text.empty() && ((t.text[0] >= '0' && t.text[0] <= '9') || t.text[0] == '#');
}

// A time: MM:SS:FF in sectors, or a number (samples for audio, bytes for
// a DATAFILE length) turned into bytes by unit.
bool ParseTime(const std::string &s, uint64_t sectorBytes, uint64_t numberUnit, uint64_t *bytes) {
  // With sectorBytes 2352, 00:02:00 is 150 frames and gives 352800 bytes; with sectorBytes 1 the
  // result is the frame count itself.
  uint32_t frames;
  if (s.find(':') != std::string::npos) {
    if (!ParseMsfText(s, &frames))
      return false;
    *bytes = (uint64_t)frames * sectorBytes;
    return true;
  }
  int64_t n;
  // The cap, about a full disc of 2448-byte sectors, is tested before multiplying so that n *
  // numberUnit cannot overflow.
  if (!ParseInteger(s, &n) || n < 0 || (uint64_t)n > (uint64_t)kMaxMsfFrames * 2448 / numberUnit + 1)
    return false;
  *bytes = (uint64_t)n * numberUnit;
  return true;
}

// One track as its statements describe it, with positions still relative to its file and its own
// beginning. Parser::Lay turns it into disc addresses once all tracks are known.
struct TocTrack {
  const toc::Mode *mode = nullptr;
  uint32_t subchannel = 0;
  uint8_t control = 0;
  int file = -1;
  uint64_t offset = 0, bytes = 0;
  // No length was given: Lay then works the size out from limit and offset and ignores bytes.
  bool toEnd = false;
  bool wav = false;
  uint64_t limit = 0;                      // where the file's samples end
  uint64_t zeroBefore = 0, zeroAfter = 0;  // sectors
  // Counts zeroBefore as well; -1 while neither START nor PREGAP was seen.
  int64_t startAt = -1;                    // START, in sectors from the track's beginning
};

// Works in two steps: Run walks the tokens and collects the tracks, then Lay places them one after
// another. Each statement's code moves _at past what it used, and the first failure sets reason
// and ends the parse.
class Parser {
 public:
  Parser(const std::vector<Token> &tokens, SetFiles &files, DiscLayout *layout)
      : _t(tokens), _files(files), _layout(layout) {}

  bool Run(std::string *reason) {
    while (_at < _t.size()) {
      const std::string w = Upper();
      if (w == "TRACK") {
        if (!Track(reason))
          return false;
        continue;
      }
      // Disc type and catalog number are accepted only ahead of the first track; later they end as
      // unexpected words.
      if (_tracks.empty() && (w == "CD_DA" || w == "CD_ROM" || w == "CD_ROM_XA")) {
        _at++;
      } else if (_tracks.empty() && w == "CATALOG" && _at + 1 < _t.size()) {
        _at += 2;
      } else if (w == "CD_TEXT") {
        if (!SkipBlock(reason))
          return false;
      } else {
        *reason = "unexpected \"" + _t[_at].text.substr(0, 32) + "\"";
        return false;
      }
    }
    if (_tracks.empty()) {
      *reason = "no tracks";
      return false;
    }
    return Lay(reason);
  }

 private:
  // Empty for a quoted token and past the last one, so callers can compare with keywords without a
  // bounds check and a string never passes for a statement.
  std::string Upper() const { return _at < _t.size() && !_t[_at].quoted ? AsciiUpper(_t[_at].text) : ""; }

  bool SkipBlock(std::string *reason) {
    _at++;
    if (Upper() != "{") {
      *reason = "CD_TEXT without its block";
      return false;
    }
    unsigned depth = 0;
    // Starts on the opening brace, so depth is at least 1 before any closing brace lowers it. For
    // { 0 { } } it runs 1, 2, 1, 0 and stops after the last brace. Quoted braces do not count.
    for (; _at < _t.size(); _at++) {
      if (!_t[_at].quoted && _t[_at].text == "{" && ++depth > toc::kMaxBraceDepth) {
        *reason = "CD_TEXT nested too deep";
        return false;
      }
      if (!_t[_at].quoted && _t[_at].text == "}" && --depth == 0) {
        _at++;
        return true;
      }
    }
    *reason = "CD_TEXT without its closing brace";
    return false;
  }

  // Entered with _at on the word TRACK, left with _at on the next TRACK or past the end.
  bool Track(std::string *reason) {
    _at++;
    if (_tracks.size() >= kMaxTracks) {
      *reason = "more than 99 tracks";
      return false;
    }
    TocTrack t;
    t.mode = FindMode(Upper());
    const std::string name = "track " + std::to_string(_tracks.size() + 1);
    if (!t.mode) {
      *reason = name + ": unknown mode";
      return false;
    }
    _at++;
    if (Upper() == "RW" || Upper() == "RW_RAW") {
      t.subchannel = toc::kSubchannel;
      _at++;
    }
    t.control = t.mode->kind == TrackKind::Audio ? 0 : 4;
    // Bytes one sector takes in the file, stored subchannel included; times in FILE statements are
    // scaled by it.
    const uint64_t sector = t.mode->size + t.subchannel;
    const uint64_t sampleUnit = t.mode->kind == TrackKind::Audio ? toc::kBytesPerSample : 1;
    while (_at < _t.size() && Upper() != "TRACK") {
      const std::string w = Upper();
      uint64_t bytes = 0;
      if (w == "NO" || w == "COPY" || w == "PRE_EMPHASIS" || w == "TWO_CHANNEL_AUDIO" ||
          w == "FOUR_CHANNEL_AUDIO") {
        _at++;
      } else if (w == "ISRC") {
        _at += 2;
      } else if (w == "CD_TEXT") {
        if (!SkipBlock(reason))
          return false;
      } else if (w == "ZERO" || w == "SILENCE" || w == "PREGAP") {
        _at++;
        // The index is clamped for a ZERO that is the last token; _at then ends past the tokens
        // and the length check below reports it.
        if (w == "ZERO" && !IsTime(_t[std::min(_at, _t.size() - 1)]))
          _at++;  // its mode
        if (w == "ZERO" && (Upper() == "RW" || Upper() == "RW_RAW"))
          _at++;
        // With both units 1, 00:02:00 gives 150 sectors, while 1176 stays a count of samples,
        // which the division below makes 2 sectors.
        if (_at >= _t.size() || !ParseTime(_t[_at].text, 1, 1, &bytes)) {
          *reason = name + ": " + w + " needs a length up to 99:59:74";
          return false;
        }
        // A plain number counts samples, 588 a sector.
        const uint64_t sectors = _t[_at].text.find(':') == std::string::npos ? bytes / 588 : bytes;
        _at++;
        (t.file < 0 ? t.zeroBefore : t.zeroAfter) += sectors;
        if (w == "PREGAP")
          t.startAt = (int64_t)t.zeroBefore;
      } else if (w == "START") {
        _at++;
        if (_at < _t.size() && IsTime(_t[_at]) && _t[_at].text.find(':') != std::string::npos) {
          if (!ParseTime(_t[_at].text, 1, 1, &bytes)) {
            *reason = name + ": START beyond 99:59:74";
            return false;
          }
          t.startAt = (int64_t)bytes;
          _at++;
        } else {
          // A START without a time means the point reached so far: after 150 stored sectors and no
          // zeros it is 150.
          t.startAt = (int64_t)(t.zeroBefore + (t.bytes / sector));
        }
      } else if (w == "INDEX") {
        // Skips the word and its time. This can carry _at beyond the last token, so bounds tests
        // use < or >= and not equality.
        _at += 2;
      } else if (w == "FILE" || w == "AUDIOFILE" || w == "DATAFILE") {
        if (!FileStatement(w == "DATAFILE", sector, sampleUnit, &t, name, reason))
          return false;
      } else {
        *reason = name + ": unexpected \"" + _t[_at].text.substr(0, 32) + "\"";
        return false;
      }
    }
    if (t.file < 0) {
      *reason = name + " has no data file";
      return false;
    }
    _tracks.push_back(t);
    return true;
  }

  // Reads one file statement: name, optional # byte offset, a start unless it is a DATAFILE, and
  // an optional length. The first statement fills t; a later one can only lengthen it.
  bool FileStatement(bool data, uint64_t sector, uint64_t sampleUnit, TocTrack *t, const std::string &name,
                     std::string *reason) {
    _at++;
    if (_at >= _t.size() || !_t[_at].quoted) {
      *reason = name + ": a file statement without its name";
      return false;
    }
    const std::string file = _t[_at++].text;
    const int index = _files.Add(file, _layout, reason);
    if (index < 0)
      return false;
    uint64_t offset = 0, length = 0;
    // Audio files ending in .wav are WAVE, little-endian; others raw,
    // big-endian.
    const std::string upper = AsciiUpper(file);
    const bool wav = !data && upper.size() >= 4 && upper.compare(upper.size() - 4, 4, ".WAV") == 0;
    uint64_t limit = _files.Size((unsigned)index);
    if (wav) {
      const std::shared_ptr<ImageSource> source = _files.Open(_layout->files[(unsigned)index]);
      uint64_t bytes = 0;
      if (!source || !FindWaveData(*source, &offset, &bytes, reason)) {
        *reason = name + ": " + NameOf(file) + ": " + (source ? *reason : "cannot be read");
        return false;
      }
      // Ends at the last sample, so a track without a length does not run into chunks that follow
      // the WAVE data.
      limit = offset + bytes;
    }
    bool toEnd = true;
    if (_at < _t.size() && !_t[_at].quoted && _t[_at].text.compare(0, 1, "#") == 0) {
      int64_t n;
      if (!ParseInteger(_t[_at].text.substr(1), &n) || n < 0) {
        *reason = name + ": a byte offset that is not a number";
        return false;
      }
      offset = (uint64_t)n;
      _at++;
    }
    if (!data) {
      uint64_t start = 0;
      if (_at >= _t.size() || !IsTime(_t[_at]) || !ParseTime(_t[_at].text, sector, sampleUnit, &start)) {
        *reason = name + ": a FILE start up to 99:59:74";
        return false;
      }
      // The start counts from the # offset: #1000 with 00:00:10 and 2352-byte sectors gives 1000 +
      // 23520 = 24520.
      offset += start;
      _at++;
    }
    // Without a time here the stretch runs to the file's end. A plain number counts bytes for a
    // DATAFILE, and samples in an audio track's other file statements.
    if (_at < _t.size() && IsTime(_t[_at]) && _t[_at].text[0] != '#') {
      if (!ParseTime(_t[_at].text, sector, data ? 1 : sampleUnit, &length)) {
        *reason = name + ": a length up to 99:59:74";
        return false;
      }
      toEnd = false;
      _at++;
    }
    if (t->file >= 0) {
      // A second stretch continues the first, or the track is not read.
      if (t->file != index || t->toEnd || t->offset + t->bytes != offset) {
        *reason = name + " joins stretches of several files: not read";
        return false;
      }
      t->bytes += length;
      t->toEnd = toEnd;
      return true;
    }
    t->wav = wav;
    t->limit = limit;
    t->file = index;
    t->offset = offset;
    t->bytes = length;
    t->toEnd = toEnd;
    return true;
  }

  // Gives each track its disc address; cursor is the first LBA not yet taken.
  bool Lay(std::string *reason) {
    int64_t cursor = 0;
    for (size_t i = 0; i < _tracks.size(); i++) {
      const TocTrack &s = _tracks[i];
      const std::string name = "track " + std::to_string(i + 1);
      const uint64_t sector = s.mode->size + s.subchannel;
      uint64_t bytes = s.bytes;
      if (s.toEnd)
        bytes = s.limit > s.offset ? s.limit - s.offset : 0;
      // Bytes after the last whole sector are left out.
      const uint64_t sectors = bytes / sector;
      // These bounds also keep the casts to 32 bits and the sums below in range.
      if (sectors == 0 || sectors > kMaxMsfFrames || s.zeroBefore > kMaxMsfFrames || s.zeroAfter > kMaxMsfFrames) {
        *reason = name + ": " + (sectors == 0 ? "no whole sector in its file" : "longer than 99:59:74");
        return false;
      }
      // Qualified because inside this class plain Track names the method.
      source::Track t;
      t.number = (unsigned)i + 1;
      t.kind = s.mode->kind;
      t.format = s.mode->format;
      t.stride = (uint32_t)sector;
      t.subchannel = s.subchannel;
      t.control = s.control;
      t.byteSwapped = s.mode->kind == TrackKind::Audio && !s.wav;  // raw audio files are big-endian
      t.file = (unsigned)s.file;
      t.offset = s.offset;
      t.length = (uint32_t)sectors;
      t.unstoredPregap = (uint32_t)s.zeroBefore;
      t.postgap = (uint32_t)s.zeroAfter;
      // Only the part of the pregap that the file stores counts here: 100 sectors of zeros and
      // START 00:02:00 leave 150 - 100 = 50. It is capped at the stored length.
      if (s.startAt > (int64_t)s.zeroBefore)
        t.pregap = (uint32_t)std::min<int64_t>(s.startAt - (int64_t)s.zeroBefore, t.length);
      // The first stored sector, after the zeros: if the track before ends at LBA 999 and this one
      // has 150 sectors of zeros, start is 1150.
      t.start = (int32_t)(cursor + (int64_t)s.zeroBefore);
      cursor = (int64_t)t.start + t.length + t.postgap;
      // cursor is one past the track's last sector, so kMaxLba + 1 still fits.
      if (cursor > (int64_t)kMaxLba + 1) {
        *reason = name + " lies beyond the disc's 99:59:74";
        return false;
      }
      _layout->tracks.push_back(t);
    }
    return true;
  }

  // Held by reference: the tokens must outlive the parser.
  const std::vector<Token> &_t;
  SetFiles &_files;
  DiscLayout *_layout;
  size_t _at = 0;
  std::vector<TocTrack> _tracks;
};

}  // namespace

// On failure the layout may already hold the container name and some tracks, so the caller must
// not use it.
bool ParseCdrdaoToc(const ImageSource &tocFile, SetFiles &files, DiscLayout *layout, std::string *reason) {
  layout->container = "toc";
  std::string text;
  std::vector<Token> tokens;
  if (!ReadControlText(tocFile, &text, reason) || !Tokenize(text, &tokens, reason))
    return false;
  return Parser(tokens, files, layout).Run(reason);
}

}  // namespace source
