// Opens a crafted hostile image through the exports in a measured child
// and walks whatever it serves. Header-only for the same reason as
// ExportWalk.h.
#pragma once

#include <filesystem>
#include <fstream>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "ExportWalk.h"
#include "MeasuredRun.h"

// The bounds every hostile image is held to: an open and a full walk
// finish within a second of processor time (three under AddressSanitizer) and grow the resident set by at most 64 MiB plus
// eight times the image's size. The readers' trees are bounded by the
// blocks an image has (a 2048-byte block holds at most 60 directory
// records, about 140 bytes each once read); the walk's name caches come on
// top. Under AddressSanitizer redzones and the quarantine of freed memory
// triple what small allocations take.
inline double HostileSecondsBound() { return MeasuredUnderSanitizer() ? 3.0 : 1.0; }

inline long long HostileMemoryBound(long long imageBytes) {
  const long long bound = (64ll << 20) + 8 * imageBytes;
  return MeasuredUnderSanitizer() ? 3 * bound : bound;
}

enum class Outcome { Refused, Opens, Either };

struct HostileReport {
  MeasuredRun run;
  long long memoryBound = 0;
  std::string summary;

  // What is wrong with the run, or nothing.
  std::string Verdict() const {
    if (!run.finished)
      return run.failure;
    std::string v = run.complaint;
    if (run.seconds >= HostileSecondsBound())
      v += "took " + summary + "; ";
    // Reading an image never waits on anything but the disk.
    if (run.wallSeconds >= 10 * HostileSecondsBound())
      v += "waited " + std::to_string(run.wallSeconds) + " s; ";
    if (run.memoryMeasured && run.peakGrowthBytes > memoryBound)
      v += "used " + summary + ", more than " + std::to_string(memoryBound >> 10) + " KiB; ";
    return v;
  }
};

inline long long FileSize(const std::string &path) {
  std::error_code error;
  const auto size = std::filesystem::file_size(path, error);
  return error ? 0 : (long long)size;
}

inline std::string JudgeWalk(const WalkResult &w, Outcome expected) {
  std::string complaint;
  if (expected == Outcome::Refused && w.opened)
    complaint += "opened, expected a refusal; ";
  if (expected == Outcome::Opens && !w.opened)
    complaint += "refused, expected it to open; ";
  for (const std::string &f : w.faults)
    complaint += f + "; ";
  return complaint;
}

// check, when given, looks at the walk of an image that opened and
// returns what it finds wrong.
template <class Check>
HostileReport OpenHostile(const std::string &path, Outcome expected, Check check) {
  HostileReport report;
  report.memoryBound = HostileMemoryBound(FileSize(path));
  report.run = RunMeasured(
      [&]() {
        const WalkResult w = WalkImage(path.c_str());
        std::string complaint = JudgeWalk(w, expected);
        if (w.opened)
          complaint += check(w);
        return complaint;
      },
      // The cap is generous: going past it fails the work, going past the
      // bound fails the test with the figure.
      2 * HostileMemoryBound(FileSize(path)), 30.0);
  report.summary = std::to_string(report.run.seconds) + " s, " +
                   std::to_string(report.run.peakGrowthBytes >> 10) + " KiB";
  return report;
}

inline HostileReport OpenHostile(const std::string &path, Outcome expected) {
  return OpenHostile(path, expected, [](const WalkResult &) { return std::string(); });
}

// One hostile class: how to make its image, what the open must give, and
// what else to look at in the walk of an image that opened.
struct HostileCase {
  const char *name;
  std::function<std::vector<uint8_t>()> make;
  Outcome outcome;
  std::function<std::string(const WalkResult &)> check;
};

inline void PrintTo(const HostileCase &c, std::ostream *os) { *os << c.name; }

inline std::string Expect(bool ok, const std::string &what) { return ok ? std::string() : what + "; "; }

// Writes the case's image into folder, opens and walks it; gives what is
// wrong, or nothing, and the time and memory taken in summary.
inline std::string RunHostileCase(const HostileCase &c, const std::string &folder, std::string &summary) {
  const std::string path = folder + "/" + c.name + ".img";
  const std::vector<uint8_t> bytes = c.make();
  {
    std::ofstream out(path, std::ios::binary);
    out.write((const char *)bytes.data(), (std::streamsize)bytes.size());
    if (!out)
      return "cannot write " + path;
  }
  const HostileReport report = c.check ? OpenHostile(path, c.outcome, c.check) : OpenHostile(path, c.outcome);
  summary = report.summary;
  return report.Verdict();
}
