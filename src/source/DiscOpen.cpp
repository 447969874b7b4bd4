/*
 * Opens a disc from a path, from bytes or from a ready layout, and picks the volume to read from
 * it. A path is decompressed if need be and offered to the container parsers; what they do not
 * claim is opened as a bare image with one sniffed track. Both ways meet in Finish, which may
 * first move or split a bare image's track, then has Choose settle track, session and start block,
 * and last cuts the block source to that session. The caller's OpenedDisc is written only on Ok.
 */
#include "DiscOpen.h"

#include <algorithm>

#include "BareSniff.h"
#include "BlockSource.h"
#include "ContainerOpen.h"
#include "Decompress.h"
#include "SectorDecode.h"
#include "SectorLayout.h"
#include "VolumeSessions.h"

namespace source {

namespace {

// A bare image's one track, cut where the later sessions a scan finds
// start: each becomes a track of its own session.
void SplitSessions(DiscLayout &layout, const std::vector<FoundSession> &starts) {
  // With fewer than two sessions there is nothing to cut, and a layout of several tracks is
  // already divided.
  if (starts.size() < 2 || layout.tracks.size() != 1)
    return;
  const Track whole = layout.tracks[0];
  const int64_t end = (int64_t)whole.start + whole.length;
  layout.tracks.clear();
  for (size_t i = 0; i < starts.size(); i++) {
    Track t = whole;
    // Each but the last ends with its volume; the gap after it is no track.
    const int64_t from = i == 0 ? whole.start : (int64_t)starts[i].start;
    // The cut also stops at the next start, should a volume claim to reach past it. For an image
    // of 10000 blocks with volumes at 0 to 3000 and 5000 to 9000, the tracks are 0 to 3000 and
    // 5000 to 10000.
    const int64_t to = i + 1 < starts.size() ? std::min((int64_t)starts[i].end, (int64_t)starts[i + 1].start) : end;
    if (to <= from)
      continue;
    // Counted from the tracks kept, so an empty piece skipped above leaves no hole in the numbers.
    t.number = (unsigned)layout.tracks.size() + 1;
    t.session = t.number;
    t.start = (int32_t)from;
    t.length = (uint32_t)(to - from);
    // The file position moves with the start: 5000 blocks on at a stride of 2048 is 10240000 bytes
    // further.
    t.offset = whole.offset + (uint64_t)(from - whole.start) * whole.stride;
    t.pregap = i == 0 ? whole.pregap : 0;
    layout.tracks.push_back(t);
  }
}

// The block a track's volume starts at: its INDEX 01.
int64_t TrackStart(const Track &t) { return (int64_t)t.start + t.pregap; }

// Sets track, session and volumeStart from the selection. A track number decides first, then a
// session, else the last session that has a data track; a block number then overrides the start.
// It reads d.layout.tracks, so these must be final before the call.
DiscStatus Choose(OpenedDisc &d, const Selection &sel, std::string *reason) {
  const std::vector<Track> &tracks = d.layout.tracks;
  const Track *chosen = nullptr;
  if (sel.track != 0) {
    for (const Track &t : tracks)
      if (t.number == sel.track)
        chosen = &t;
    if (!chosen) {
      *reason = "the disc has no track " + std::to_string(sel.track);
      return DiscStatus::Refused;
    }
    if (!IsDataTrack(*chosen)) {
      *reason = "track " + std::to_string(sel.track) + " is an audio track, with no file system";
      return DiscStatus::Refused;
    }
    if (sel.session != 0 && chosen->session != sel.session) {
      *reason = "track " + std::to_string(sel.track) + " is not in session " + std::to_string(sel.session);
      return DiscStatus::Refused;
    }
  } else {
    unsigned session = sel.session;
    // Sessions with only audio do not count here, so a disc without data tracks leaves session at
    // 0 and chosen null.
    if (session == 0) {
      for (const Track &t : tracks)
        if (IsDataTrack(t))
          session = std::max(session, t.session);
    } else if (std::none_of(tracks.begin(), tracks.end(), [&](const Track &t) { return t.session == session; })) {
      *reason = "the disc has no session " + std::to_string(session);
      return DiscStatus::Refused;
    }
    // The first data track of the session wins.
    for (const Track &t : tracks)
      if (!chosen && t.session == session && IsDataTrack(t))
        chosen = &t;
    if (!chosen && sel.session != 0) {
      *reason = "session " + std::to_string(session) + " holds no data track";
      return DiscStatus::Refused;
    }
  }
  if (!chosen && sel.sector < 0)
    return DiscStatus::Ok;  // audio only: the disc opens without a volume
  if (chosen) {
    d.track = chosen->number;
    d.session = chosen->session;
    // A track stored from -150 with a pregap of 150 starts its volume at 0; a start still below 0
    // is raised to it.
    d.volumeStart = std::max<int64_t>(0, TrackStart(*chosen));
  }
  if (sel.sector >= 0) {
    // Leaves room for the descriptor block's number, counted from this start, to fit in 32 bits.
    if (sel.sector > (int64_t)UINT32_MAX - sector::kDescriptorBlock) {
      *reason = "block " + std::to_string(sel.sector) + " lies beyond any disc";
      return DiscStatus::Refused;
    }
    d.volumeStart = sel.sector;
  }
  return DiscStatus::Ok;
}

// Where the session read ends: after its last track, so that a volume's
// anchors at its end are its own and no later session shows; 0 (the
// blocks' end) for the last session, and for a volume chosen by block.
uint64_t SessionEnd(const OpenedDisc &d) {
  if (d.session == 0)
    return 0;
  uint64_t end = 0;
  bool later = false;
  for (const Track &t : d.layout.tracks) {
    // A track that ends at or before block 0 is passed over; its negative end would turn into a
    // huge unsigned number.
    if (t.session == d.session && (int64_t)t.start + t.length > 0)
      end = std::max<uint64_t>(end, (uint64_t)((int64_t)t.start + t.length));
    // Only a later session with data calls for a cut; one of audio alone leaves the end at 0.
    later = later || (t.session > d.session && IsDataTrack(t));
  }
  return later ? end : 0;
}

// Changes to the track list come before Choose, which picks from it, and before SessionEnd, which
// measures it. plain, when given, is read directly in place of a block source built from the
// layout.
DiscStatus Finish(OpenedDisc &d, const Selection &sel, std::shared_ptr<const ImageSource> plain,
                  std::string *reason) {
  const bool bare = d.layout.container.empty() && d.layout.tracks.size() == 1;
  std::shared_ptr<const ImageSource> blocks = plain ? plain : NewBlockSource(d.layout, d.files);
  // A track copied out of a disc: its first block is block N of the disc,
  // which its records count from; --sector N says so, or the root's own
  // record does.
  int64_t copiedAt = -1;
  // The block asked for holds no volume but block 0 does, so the image is taken as a copy that
  // began at that block.
  if (bare && sel.sector >= 0 && !VolumeStartsAt(*blocks, (uint64_t)sel.sector) && VolumeStartsAt(*blocks, 0))
    copiedAt = sel.sector;
  else if (bare && sel.sector < 0 && d.layout.tracks[0].start == 0)
    copiedAt = (int64_t)CopiedTrackStart(*blocks);
  // Neither -1 nor 0 calls for a move, and the upper bound keeps start plus length within int32_t.
  if (copiedAt > 0 && copiedAt <= (int64_t)INT32_MAX - (int64_t)d.layout.tracks[0].length) {
    d.layout.tracks[0].start = (int32_t)copiedAt;
    d.layout.tracks[0].pregap = 0;
    // The source must be built again from the moved start: with copiedAt 45000, the image's first
    // block now answers to disc block 45000. plain would still count from 0.
    blocks = NewBlockSource(d.layout, d.files);
    if (sel.sector < 0) {
      // Read from where it starts, as if asked.
      Selection at = sel;
      at.sector = copiedAt;
      const DiscStatus chosen = Choose(d, at, reason);
      if (chosen == DiscStatus::Ok)
        d.blocks = SessionAt(blocks, (uint32_t)d.volumeStart, SessionEnd(d));
      return chosen;
    }
  } else if (bare && sel.sector < 0) {
    // Reached only when the track was not moved and no block was asked for.
    SplitSessions(d.layout, ScanSessions(*blocks));
  }
  const DiscStatus chosen = Choose(d, sel, reason);
  if (chosen != DiscStatus::Ok)
    return chosen;
  // No data track was found and no block asked for, so d.blocks stays unset although the result is
  // Ok.
  if (d.track == 0 && sel.sector < 0)
    return DiscStatus::Ok;
  const uint64_t end = SessionEnd(d);
  // The source is used unwrapped only when nothing is cut from either side. An end of 1000 covers
  // 2048000 bytes, so a larger source is wrapped.
  d.blocks = d.volumeStart == 0 && (end == 0 || end * sector::kUserSize >= blocks->Size())
                 ? blocks
                 : SessionAt(blocks, (uint32_t)d.volumeStart, end);
  return DiscStatus::Ok;
}

DiscStatus OpenBare(std::shared_ptr<const ImageSource> bytes, const std::string &path, const Selection &sel,
                    OpenedDisc *out, std::string *reason) {
  OpenedDisc d;
  Track t = SniffBareImage(*bytes);
  d.layout.files.push_back(path);
  d.layout.tracks.push_back(t);
  d.files.push_back(bytes);
  // A plain image of 2048-byte blocks from block 0 is read as it is, so
  // that readers may look at the file in place.
  std::shared_ptr<const ImageSource> plain;
  // All three must hold for byte offset and block number to agree; otherwise Finish builds a block
  // source that maps them.
  if (t.format == SectorFormat::Cooked2048 && t.start == 0 && t.stride == sector::kUserSize)
    plain = bytes;
  const DiscStatus s = Finish(d, sel, plain, reason);
  if (s == DiscStatus::Ok)
    *out = std::move(d);
  return s;
}

}  // namespace

DiscStatus OpenDisc(const std::string &utf8Path, const Selection &selection, OpenedDisc *out, std::string *reason,
                    int *error) {
  *error = 0;
  std::shared_ptr<const ImageSource> file = OpenFileSource(utf8Path, error);
  if (!file)
    return DiscStatus::CannotOpen;
  // file is passed as a copy of the pointer because the container branch below may still need it.
  // A compressed file that cannot be read is refused here, before a container parser is tried.
  std::shared_ptr<const ImageSource> bytes = Decompressed(file, reason, selection.progress);
  if (!bytes)
    return DiscStatus::Refused;
  DiscLayout layout;
  switch (OpenContainer(utf8Path, &layout, reason)) {
    case ContainerResult::Refused:
      return DiscStatus::Refused;
    case ContainerResult::Opened: {
      std::vector<std::shared_ptr<const ImageSource>> files;
      for (const std::string &name : layout.files) {
        // A container that lists its own path shares the source already open instead of opening it
        // a second time. These files are handed on as stored, without passing through
        // Decompressed.
        std::shared_ptr<const ImageSource> f = name == utf8Path ? file : OpenFileSource(name, error);
        if (!f) {
          *reason = "cannot open " + name;
          return DiscStatus::Refused;
        }
        files.push_back(std::move(f));
      }
      return OpenLayout(std::move(layout), std::move(files), selection, out, reason);
    }
    case ContainerResult::NotContainer:
      break;
  }
  // Only this way uses the decompressed bytes.
  return OpenBare(std::move(bytes), utf8Path, selection, out, reason);
}

DiscStatus OpenDiscBytes(std::shared_ptr<const ImageSource> bytes, const Selection &selection, OpenedDisc *out,
                         std::string *reason) {
  // With no path to give, the layout's one file name is empty.
  return OpenBare(std::move(bytes), std::string(), selection, out, reason);
}

DiscStatus OpenLayout(DiscLayout layout, std::vector<std::shared_ptr<const ImageSource>> files,
                      const Selection &selection, OpenedDisc *out, std::string *reason) {
  OpenedDisc d;
  d.layout = std::move(layout);
  d.files = std::move(files);
  // A track names its file by index, so both lists must be equally long, and in the same order.
  if (d.files.size() != d.layout.files.size()) {
    *reason = "the layout names other files than it was given";
    return DiscStatus::Refused;
  }
  const DiscStatus s = Finish(d, selection, nullptr, reason);
  if (s == DiscStatus::Ok)
    *out = std::move(d);
  return s;
}

const char *TrackKindName(TrackKind kind) {
  switch (kind) {
    case TrackKind::Audio:
      return "audio";
    case TrackKind::Mode1:
      return "mode1";
    case TrackKind::Mode2:
      return "mode2";
    case TrackKind::Mode2Form1:
      return "mode2-form1";
    case TrackKind::Mode2Form2:
      return "mode2-form2";
  }
  // Reached only by a value outside the enumerators.
  return "data";
}

// Raw sectors with 96 subchannel bytes give 2352+96, without them just 2352.
std::string TrackFormatName(const Track &track) {
  std::string name = std::to_string(FormatSize(track.format));
  if (track.subchannel)
    name += "+" + std::to_string(track.subchannel);
  return name;
}

}  // namespace source
