// track: one audio track as a WAV file, to a file or to standard output.
#include <string>
#include <vector>

#include "Commands.h"
#include "Output.h"

namespace {

// "disc.cue" track 3 -> "disc-track3.wav", in the current directory.
std::string DefaultOutput(const std::string &imagePath, unsigned number) {
  // Without a separator find_last_of gives npos, and npos + 1 wraps to 0, so the whole path is the
  // name.
  std::string name = imagePath.substr(imagePath.find_last_of("/\\") + 1);
  const size_t dot = name.rfind('.');
  // A dot in first place stays, since cutting ".cue" there would leave nothing. Only the last
  // extension goes: "a.b.cue" with track 3 gives "a.b-track3.wav".
  if (dot != std::string::npos && dot > 0)
    name.resize(dot);
  return name + "-track" + std::to_string(number) + ".wav";
}

// Passes the WAV's bytes to write in pieces; false when the image fails.
bool CopyTrack(const disc::Disc &d, unsigned number, const std::function<bool(const char *, size_t)> &write) {
  const uint64_t size = d.TrackWavSize(number);
  std::vector<char> buffer(1 << 20);
  for (uint64_t done = 0; done < size;) {
    const int64_t got = d.ReadTrackWav(number, done, buffer.data(), buffer.size());
    // Zero is a failure too: done is still below size here, so an empty read would repeat the loop
    // forever.
    if (got <= 0)
      return false;
    if (!write(buffer.data(), (size_t)got))
      return true;  // the writer said why
    done += (uint64_t)got;
  }
  return true;
}

}  // namespace

int RunTrack(const Arguments &args) {
  const std::string &wanted = args.operands[1];
  // The length and digit tests come before std::stoul, which would throw on text without digits or
  // on a number too large. "07" passes as 7; "0" and "00" are refused.
  if (wanted.empty() || wanted.size() > 2 || wanted.find_first_not_of("0123456789") != std::string::npos ||
      std::stoul(wanted) == 0) {
    ReportError("track: a track is numbered 1 to 99, not " + Quoted(wanted) + " (see dvd-image track --help)");
    return kExitUsage;
  }
  const unsigned number = (unsigned)std::stoul(wanted);
  OpenedImage image;
  const int status = OpenForCommand(args, image, true);
  if (status != kExitOk)
    return status;
  const disc::Disc &d = *image.disc;
  // A size of zero stands for every track that cannot be given as WAV; the table of contents then
  // tells a data track from a number the disc does not have.
  if (d.TrackWavSize(number) == 0) {
    bool data = false;
    for (const disc::TrackEntry &t : d.TableOfContents().tracks)
      data = data || t.number == number;
    ReportError(data ? "track " + wanted + " is a data track, not audio (ls and extract read its files)"
                     : "the disc has no track " + wanted + " (info lists its tracks)");
    return kExitNoPath;
  }
  const bool named = args.Has("output");
  const std::string out = named ? args.Value("output") : DefaultOutput(args.operands[0], number);
  if (out == "-") {
    if (!CopyTrack(d, number, [](const char *p, size_t n) { return WriteStdout(p, n); })) {
      ReportError("cannot read track " + wanted + ": the image ends or cannot be read there");
      return FinishStdout(kExitFailure);
    }
    return FinishStdout(kExitOk);
  }
  const size_t slash = out.find_last_of("/\\");
  // A slash in first place is kept as the directory: "/a.wav" splits into "/" and "a.wav",
  // "out/a.wav" into "out" and "a.wav".
  const std::string dirPath = slash == std::string::npos ? "." : out.substr(0, slash == 0 ? 1 : slash);
  const std::string name = slash == std::string::npos ? out : out.substr(slash + 1);
  std::shared_ptr<OutDir> dir;
  WriteStatus s = OutDir::OpenTop(dirPath, false, dir);
  OutFile file;
  EntryFacts facts;
  if (s.ok())
    s = dir->OpenNewFile(name, args.Has("force"), false, facts, file);
  // Stays true when the output could not be opened, so that the failure is reported from s and not
  // as an unreadable track.
  bool read = true;
  if (s.ok())
    read = CopyTrack(d, number, [&](const char *p, size_t n) {
      // CopyTrack returns true when the writer stops it, so s is the only record of a failed
      // write.
      s = file.Write(p, n);
      return s.ok();
    });
  if (s.ok() && !read) {
    ReportError("cannot read track " + wanted + ": the image ends or cannot be read there");
    return kExitFailure;
  }
  // Reached with s ok only once the whole track is written; a failed read has returned above
  // without Finish.
  if (s.ok())
    s = file.Finish(facts);
  if (!s.ok()) {
    ReportError(Quoted(out) + ": " + s.why + (s.kind == WriteStatus::Exists ? " (--force replaces it)" : ""));
    return kExitFailure;
  }
  if (!named)
    ReportNote("track " + wanted + " (" + std::to_string(d.TrackWavSize(number)) + " bytes of WAV) written to " +
               Quoted(out));
  return kExitOk;
}
