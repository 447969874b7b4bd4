// DiscJuggler: the tracks lie one after another from the file's start,
// each pregap stored, in the order the descriptor lists them
// (containers.md 6.3).
#include <cstring>
#include <vector>

#include "../common/ByteOrder.h"
#include "CdAddress.h"
#include "ContainerParsers.h"
#include "DiscJugglerLayout.h"

namespace source {

namespace {

// Walks the descriptor without checking for itself: At and Skip trust that Has was asked first for
// the bytes they touch. It keeps a reference, so the vector must outlive it.
class Cursor {
 public:
  explicit Cursor(const std::vector<Byte> &bytes) : _b(bytes) {}
  // Compares with what is left rather than adding n to _at, so a large n cannot overflow.
  bool Has(size_t n) const { return _at <= _b.size() && n <= _b.size() - _at; }
  const Byte *At() const { return &_b[_at]; }
  void Skip(size_t n) { _at += n; }
  size_t Left() const { return _b.size() - _at; }

 private:
  const std::vector<Byte> &_b;
  size_t _at = 0;
};

}  // namespace

// Fills layout while it walks the descriptor, so after false it may already hold the container
// name and the tracks read before the fault.
bool ParseDiscJuggler(const ImageSource &cdiFile, SetFiles &files, DiscLayout *layout, std::string *reason) {
  layout->container = "cdi";
  const uint64_t size = cdiFile.Size();
  Byte trailer[cdi::kTrailer];
  // The size is tested first, because the subtraction would wrap for a file shorter than the
  // trailer.
  if (size < cdi::kTrailer || !cdiFile.ReadExactAt(size - cdi::kTrailer, trailer, sizeof trailer)) {
    *reason = "no trailer";
    return false;
  }
  const uint32_t version = GetLe32(trailer), value = GetLe32(trailer + 4);
  if (version != cdi::kVersion2 && version != cdi::kVersion3 && version != cdi::kVersion35) {
    *reason = "version " + std::to_string(version) + " is not known";
    return false;
  }
  const uint64_t body = size - cdi::kTrailer;
  // For 3.5 value counts back from the file's end: size 1000 and value 200 give at 800 and a
  // descriptor of 192 bytes, the trailer left out. A value beyond size becomes UINT64_MAX, which
  // the next test refuses.
  const uint64_t at = version == cdi::kVersion35 ? (value <= size ? size - value : UINT64_MAX) : value;
  if (at >= body || body - at > cdi::kMaxDescriptor) {
    *reason = "the trailer points outside the file, or at a descriptor too large";
    return false;
  }
  std::vector<Byte> descriptor((size_t)(body - at));
  if (!cdiFile.ReadExactAt(at, descriptor.data(), descriptor.size())) {
    *reason = "the descriptor cannot be read";
    return false;
  }
  Cursor c(descriptor);
  if (!c.Has(2)) {
    *reason = "the descriptor is empty";
    return false;
  }
  const unsigned sessions = GetLe16(c.At());
  c.Skip(2);
  if (sessions == 0 || sessions > kMaxTracks) {
    *reason = std::to_string(sessions) + " sessions";
    return false;
  }
  const int self = files.AddSelf(layout);
  uint64_t offset = 0;
  // The first track may start with its pregap as early as kDiscPregap sectors before LBA 0.
  int64_t previousEnd = -kDiscPregap;
  for (unsigned s = 0; s < sessions; s++) {
    if (!c.Has(cdi::kSessionBlock)) {
      *reason = "session " + std::to_string(s + 1) + " runs past the descriptor";
      return false;
    }
    const unsigned tracks = c.At()[cdi::kSessionTracks];
    c.Skip(cdi::kSessionBlock);
    if (layout->tracks.size() + tracks > kMaxTracks) {
      *reason = "more than 99 tracks";
      return false;
    }
    for (unsigned k = 0; k < tracks; k++) {
      const std::string name = "track " + std::to_string(layout->tracks.size() + 1);
      // The prefix is skipped only when the marker is not here but is found just after it, so
      // blocks with and without one are both read.
      if (c.Has(sizeof cdi::kTrackMarker + cdi::kMarkerPrefix) &&
          std::memcmp(c.At(), cdi::kTrackMarker, sizeof cdi::kTrackMarker) != 0 &&
          std::memcmp(c.At() + cdi::kMarkerPrefix, cdi::kTrackMarker, sizeof cdi::kTrackMarker) == 0)
        c.Skip(cdi::kMarkerPrefix);
      // These 17 bytes cover the marker and the name length after it.
      if (!c.Has(cdi::kNameLength + 1) || std::memcmp(c.At(), cdi::kTrackMarker, sizeof cdi::kTrackMarker) != 0) {
        *reason = name + ": no track block where the descriptor says";
        return false;
      }
      const size_t f = c.At()[cdi::kNameLength];
      // The name has a variable length, so the fields behind it all move by f, which is at most
      // 255.
      if (!c.Has(cdi::kIndexCount + f + 2)) {
        *reason = name + " runs past the descriptor";
        return false;
      }
      const uint16_t medium = GetLe16(c.At() + cdi::kMedium + f);
      const unsigned indexes = GetLe16(c.At() + cdi::kIndexCount + f);
      // The last 4 bytes are the CD-TEXT count read below. With f 10 and 2 indexes the block must
      // have 48 + 10 + 2 + 8 + 4 = 72 bytes left.
      if (indexes < 2 || indexes > cdi::kMaxIndexes || !c.Has(cdi::kIndexCount + f + 2 + 4u * indexes + 4)) {
        *reason = name + ": " + std::to_string(indexes) + " indexes";
        return false;
      }
      const uint32_t pregap = GetLe32(c.At() + cdi::kIndexCount + f + 2);
      c.Skip(cdi::kIndexCount + f + 2 + 4u * indexes);
      // The cursor now stands at C, from which the offsets below count; they are used only when
      // the count is zero.
      if (GetLe32(c.At() + cdi::kCdTextCount) != 0) {
        *reason = name + ": CD-TEXT blocks are not read";
        return false;
      }
      if (!c.Has(cdi::kTrackTail)) {
        *reason = name + " runs past the descriptor";
        return false;
      }
      const Byte *p = c.At();
      const uint32_t mode = GetLe32(p + cdi::kTrackMode), readMode = GetLe32(p + cdi::kReadMode);
      const uint32_t start = GetLe32(p + cdi::kStart), total = GetLe32(p + cdi::kTotal);
      const uint32_t session = GetLe32(p + cdi::kSession);
      c.Skip(cdi::kTrackTail);
      if (mode > 2 || readMode >= sizeof cdi::kReadModes / sizeof cdi::kReadModes[0]) {
        *reason = name + ": track mode " + std::to_string(mode) + ", read mode " + std::to_string(readMode);
        return false;
      }
      // Once one track is on DVD the flag stays set, and the larger length limit below holds for
      // the tracks after it too.
      layout->dvd = layout->dvd || medium == cdi::kMediumDvd;
      // total includes the pregap, so the pregap cannot exceed it. A gap after the previous track
      // is allowed, an overlap is not. The bound on start keeps the cast to int32_t below in
      // range.
      if (total == 0 || pregap > total || total > (layout->dvd ? (uint32_t)INT32_MAX : kMaxMsfFrames) ||
          start > (uint32_t)INT32_MAX || (int64_t)start - pregap < previousEnd || session > kMaxTracks) {
        *reason = name + ": addresses or lengths out of order";
        return false;
      }
      const cdi::ReadMode &rm = cdi::kReadModes[readMode];
      Track t;
      t.number = (unsigned)layout->tracks.size() + 1;
      // The session comes from the track's own field, counted from 0, not from the loop.
      t.session = session + 1;
      t.kind = mode == 0 ? TrackKind::Audio : mode == 1 ? TrackKind::Mode1 : TrackKind::Mode2;
      t.format = mode == 0 && rm.format == SectorFormat::Raw2352 ? SectorFormat::Audio2352 : rm.format;
      t.stride = rm.size;
      t.subchannel = rm.subchannel;
      t.control = (uint8_t)(GetLe32(p + cdi::kControl) & 15);
      // The stored sectors begin with the pregap: start 10150, pregap 150 and total 1000 give
      // t.start 10000 and a previousEnd of 11000.
      t.start = (int32_t)((int64_t)start - pregap);
      t.length = total;
      t.pregap = pregap;
      t.file = (unsigned)self;
      t.offset = offset;
      // Widened before multiplying, since total times the sector size can exceed 32 bits. 1000
      // sectors of 2352 bytes move the next track on by 2352000.
      offset += (uint64_t)total * rm.size;
      // The sectors lie before the descriptor.
      if (offset > at) {
        *reason = name + " reaches into the descriptor";
        return false;
      }
      previousEnd = (int64_t)t.start + total;
      layout->tracks.push_back(t);
    }
  }
  return true;
}

}  // namespace source
