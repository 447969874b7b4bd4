/*
 * Runs source::ReadContainer over the control bytes and turns each broken promise into a line in
 * faults. Input under two bytes returns the default result with no faults. A refusal is checked
 * for its reason and an empty layout; an opened layout is checked track by track against the sizes
 * files gives.
 */
#include "ContainerDrive.h"

#include "MemorySetFiles.h"
#include "source/CdAddress.h"

namespace container_test {

namespace {
// Indexed by ContainerFormat, so the order must follow that enum.
const char *const kNames[kContainerFormats] = {"f.cue", "f.ccd", "f.mds", "f.nrg", "f.cdi", "f.toc"};
}

ContainerDrive DriveContainer(const uint8_t *data, size_t size) {
  ContainerDrive d;
  if (size < 2)
    return d;
  const std::string name = kNames[data[0] % kContainerFormats];
  const uint64_t dataSize = (uint64_t)data[1] << 16;
  std::shared_ptr<source::ImageSource> control = source::MemorySource(data + 2, size - 2);
  MemorySetFiles files(name, size - 2, dataSize);
  d.result = source::ReadContainer(name, *control, files, &d.layout, &d.reason);
  if (d.result == source::ContainerResult::Refused) {
    if (d.reason.empty() || d.reason.find('\n') != std::string::npos)
      d.faults.push_back("refused without a one-line reason: " + d.reason);
    if (!d.layout.tracks.empty())
      d.faults.push_back("refused, but tracks were left in the layout");
  }
  if (d.result != source::ContainerResult::Opened)
    return d;
  // Checked again here, apart from the library's own check.
  if (d.layout.tracks.empty() || d.layout.tracks.size() > source::kMaxTracks)
    d.faults.push_back("opened with " + std::to_string(d.layout.tracks.size()) + " tracks");
  int64_t end = INT64_MIN;
  for (const source::Track &t : d.layout.tracks) {
    const std::string what = "track " + std::to_string(t.number) + ": ";
    if (t.file >= d.layout.files.size()) {
      d.faults.push_back(what + "names no file");
      continue;
    }
    const uint64_t fileSize = files.Size(t.file);
    const uint64_t bytes = (uint64_t)t.length * t.stride;  // both below 2^32
    // Testing offset first keeps fileSize - t.offset from wrapping below zero.
    if (t.offset > fileSize || bytes > fileSize - t.offset)
      d.faults.push_back(what + "reaches beyond its file");
    // With end at 100, a start of 250 and an unstored pregap of 150 just passes; a start of 249 is
    // a fault.
    if ((int64_t)t.start - (int64_t)t.unstoredPregap < end)
      d.faults.push_back(what + "overlaps the track before");
    if (t.length == 0 || t.pregap > t.length)
      d.faults.push_back(what + "holds no sectors, or a pregap beyond them");
    end = (int64_t)t.start + t.length + t.postgap;
  }
  return d;
}

}  // namespace container_test
