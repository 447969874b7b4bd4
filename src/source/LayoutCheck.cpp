/*
 * Tests a parsed layout against the sizes of its files and the address range of the medium, and
 * stops at the first fault with a reason. One pass takes the tracks in order, comparing each with
 * the one before it; a second pass compares pairs of tracks for shared bytes in a file. Later
 * checks lean on earlier ones, so their order matters.
 */
#include "LayoutCheck.h"

#include "CdAddress.h"

namespace source {

namespace {

// The least a stored sector of this format takes, without subchannel bytes. Both 2352-byte formats
// leave the switch for the common return.
uint32_t FormatBytes(SectorFormat f) {
  switch (f) {
    case SectorFormat::Cooked2048: return 2048;
    case SectorFormat::Form2_2324: return 2324;
    case SectorFormat::Mode2_2336: return 2336;
    case SectorFormat::Raw2352:
    case SectorFormat::Audio2352: break;
  }
  return 2352;
}

std::string TrackName(const Track &t) { return "track " + std::to_string(t.number); }

}  // namespace

bool TrackBytes(const Track &t, uint64_t *bytes) {
  // length < 2^32 and stride < 2^32: the product fits; the sum may not.
  const uint64_t n = (uint64_t)t.length * t.stride;
  if (t.offset > UINT64_MAX - n)
    return false;
  *bytes = n;
  return true;
}

bool CheckLayout(const DiscLayout &layout, const SetFiles &files, std::string *reason) {
  if (layout.tracks.empty()) {
    *reason = "no tracks";
    return false;
  }
  if (layout.tracks.size() > kMaxTracks) {
    *reason = std::to_string(layout.tracks.size()) + " tracks, more than a disc holds";
    return false;
  }
  // Null for the first track, which has no neighbour to be ordered against.
  const Track *previous = nullptr;
  for (const Track &t : layout.tracks) {
    if (t.number < 1 || t.number > kMaxTracks || (previous && t.number <= previous->number)) {
      *reason = "track numbers out of order at " + TrackName(t);
      return false;
    }
    if (t.session < 1 || (previous && t.session < previous->session)) {
      *reason = "sessions out of order at " + TrackName(t);
      return false;
    }
    if (t.length == 0) {
      *reason = TrackName(t) + " holds no sectors";
      return false;
    }
    if (t.pregap > t.length) {
      *reason = TrackName(t) + ": its pregap is longer than the track";
      return false;
    }
    // A longer stride is allowed, a shorter one is not: 2352-byte sectors with 96 subchannel bytes
    // need a stride of at least 2448.
    if (t.stride < FormatBytes(t.format) + t.subchannel) {
      *reason = TrackName(t) + ": sectors of " + std::to_string(t.stride) + " bytes are too short for its format";
      return false;
    }
    if (t.file >= layout.files.size()) {
      *reason = TrackName(t) + " names no file";
      return false;
    }
    uint64_t bytes;
    // TrackBytes goes first: once it has succeeded, offset + bytes cannot wrap.
    if (!TrackBytes(t, &bytes) || t.offset + bytes > files.Size(t.file)) {
      *reason = TrackName(t) + " needs " + std::to_string(t.length) + " sectors from byte " +
                std::to_string(t.offset) + " of " + NameOf(layout.files[t.file]) + ", which is shorter";
      return false;
    }
    if (t.subchannelFile >= 0) {
      const uint64_t subBytes = (uint64_t)t.length * 96;
      // A file index out of range counts as size 0, which the next test refuses because the
      // track's length is known not to be zero.
      const uint64_t subSize =
          (size_t)t.subchannelFile < layout.files.size() ? files.Size((unsigned)t.subchannelFile) : 0;
      if (subBytes > subSize || t.subchannelOffset > subSize - subBytes) {
        *reason = TrackName(t) + ": its subchannel file is shorter than the track";
        return false;
      }
    }
    // Addresses: 64-bit sums of values that each fit in 32 bits.
    const int64_t first = (int64_t)t.start - t.unstoredPregap;
    // The end is exclusive, hence the + 1 in the CD limit. A track with start 0, length 1000 and
    // an unstored pregap of 150 spans -150 up to 1000.
    const int64_t end = (int64_t)t.start + t.length + t.postgap;
    if (!layout.dvd && (first < -kDiscPregap || end > (int64_t)kMaxLba + 1)) {
      *reason = TrackName(t) + " lies beyond the disc's 99:59:74";
      return false;
    }
    if (layout.dvd && (first < 0 || end > INT32_MAX)) {
      *reason = TrackName(t) + " lies beyond the medium";
      return false;
    }
    // Comparing with the direct neighbour is enough, since each track must begin at or after the
    // end of the one before. Touching is allowed: after an end of 1000, the next may begin at
    // 1000.
    if (previous && first < (int64_t)previous->start + previous->length + previous->postgap) {
      *reason = TrackName(*previous) + " and " + TrackName(t) + " overlap on the disc";
      return false;
    }
    previous = &t;
  }
  // Two tracks serving the same bytes of one file are a broken sheet.
  for (size_t i = 0; i < layout.tracks.size(); i++)
    for (size_t j = i + 1; j < layout.tracks.size(); j++) {
      // Tracks are ordered by disc address, not by file offset, so neighbours alone would not do
      // and pairs are compared.
      const Track &a = layout.tracks[i], &b = layout.tracks[j];
      uint64_t na, nb;
      if (a.file != b.file || !TrackBytes(a, &na) || !TrackBytes(b, &nb))
        continue;
      if (a.offset < b.offset + nb && b.offset < a.offset + na) {
        *reason = TrackName(a) + " and " + TrackName(b) + " overlap in " + NameOf(layout.files[a.file]);
        return false;
      }
    }
  return true;
}

}  // namespace source
