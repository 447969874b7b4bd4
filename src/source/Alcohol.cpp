// Alcohol .mds v1: sessions, then per session its blocks; the track
// blocks give each track's INDEX 01, sector size and place in the .mdf,
// their extra blocks the pregap (not stored) and length (containers.md 4).
#include <cstring>
#include <string>
#include <vector>

#include "../common/ByteOrder.h"
#include "../common/Utf8.h"
#include "AlcoholLayout.h"
#include "CdAddress.h"
#include "ContainerParsers.h"

namespace source {

namespace {

// count bytes at offset, all inside the .mds.
bool ReadIn(const ImageSource &mds, uint64_t offset, void *buffer, size_t count) {
  // The offset is tested first so that the subtraction cannot wrap. In a file of 100 bytes, 8
  // bytes at offset 96 fail, since only 4 remain.
  return offset <= mds.Size() && count <= mds.Size() - offset && mds.ReadExactAt(offset, buffer, count);
}

// The mask drops bit 3 and all above it, so 0xAA gives 2, Mode 1. The values with no case (0, 3, 6
// and 7) come out as Mode 2.
TrackKind KindOf(uint8_t mode) {
  switch (mode & 7) {
    case mds::kAudio: return TrackKind::Audio;
    case mds::kMode1: return TrackKind::Mode1;
    case mds::kForm1: return TrackKind::Mode2Form1;
    case mds::kForm2: return TrackKind::Mode2Form2;
  }
  return TrackKind::Mode2;
}

// The stored format of a sector of `size` bytes, subchannel included.
bool FormatOf(TrackKind kind, uint32_t size, bool subchannel, Track *t) {
  // The stride keeps the whole stored size, while the format is chosen from what is left without
  // the subchannel: 2448 with subchannel is 2352 plus 96. A size below 96 with subchannel wraps to
  // a huge number and matches no case.
  t->stride = size;
  t->subchannel = subchannel ? 96 : 0;
  switch (size - t->subchannel) {
    case 2048: t->format = SectorFormat::Cooked2048; return kind != TrackKind::Audio;
    case 2324: t->format = SectorFormat::Form2_2324; return kind == TrackKind::Mode2Form2;
    case 2336: t->format = SectorFormat::Mode2_2336; return kind != TrackKind::Audio && kind != TrackKind::Mode1;
    case 2352: t->format = kind == TrackKind::Audio ? SectorFormat::Audio2352 : SectorFormat::Raw2352; return true;
  }
  return false;
}

// The name a footer points at, as UTF-8.
bool FooterName(const ImageSource &mds, uint64_t footer, std::string *name) {
  Byte f[mds::kFooterSize];
  if (!ReadIn(mds, footer, f, sizeof f))
    return false;
  const uint64_t at = GetLe32(f + mds::kFooterNameOffset);
  const bool wide = GetLe32(f + mds::kFooterNameFormat) == 1;
  Byte raw[mds::kMaxName];
  // A name near the end of the .mds gets a shorter read instead of a failure: 40 bytes before the
  // end, n is 40. A position at or past the end gives 0.
  const size_t n = (size_t)std::min<uint64_t>(sizeof raw, at < mds.Size() ? mds.Size() - at : 0);
  if (n == 0 || !ReadIn(mds, at, raw, n))
    return false;
  // The name runs to its NUL, which must lie within the bound.
  if (wide) {
    std::u16string units;
    // Stopping at i + 1 < n keeps the two-byte read inside raw when n is odd.
    for (size_t i = 0; i + 1 < n; i += 2) {
      const char16_t u = (char16_t)GetLe16(raw + i);
      if (u == 0) {
        name->clear();
        utf8::AppendUtf16(*name, units.data(), units.size());
        return !name->empty();
      }
      units += u;
    }
    return false;
  }
  const Byte *end = (const Byte *)std::memchr(raw, 0, n);
  if (!end || end == raw)
    return false;
  *name = utf8::ValidOrLatin1(std::string_view((const char *)raw, (size_t)(end - raw)));
  return true;
}

}  // namespace

// Tracks are added as their blocks are read, so after a false return the layout may already hold
// earlier ones. Only a true return makes it complete.
bool ParseAlcohol(const ImageSource &mdsFile, SetFiles &files, DiscLayout *layout, std::string *reason) {
  layout->container = "mds";
  Byte header[mds::kHeaderSize];
  if (!ReadIn(mdsFile, 0, header, sizeof header)) {
    *reason = "shorter than its header";
    return false;
  }
  if (header[mds::kVersionMajor] != 1) {
    *reason = "MDS version " + std::to_string(header[mds::kVersionMajor]) + ": not read";
    return false;
  }
  const uint16_t medium = GetLe16(header + mds::kMedium);
  layout->dvd = medium == mds::kMediumDvdRom || medium == mds::kMediumDvdR;
  const uint16_t sessions = GetLe16(header + mds::kSessionCount);
  if (sessions == 0 || sessions > mds::kMaxSessions) {
    *reason = std::to_string(sessions) + " sessions";
    return false;
  }
  const uint64_t sessionsAt = GetLe32(header + mds::kSessionsOffset);
  // One .mdf serves the tracks of all sessions: the first track block names it, and the footers of
  // later blocks are not read.
  int mdf = -1;
  std::string mdfName;
  for (unsigned s = 0; s < sessions; s++) {
    Byte session[mds::kSessionSize];
    if (!ReadIn(mdsFile, sessionsAt + (uint64_t)s * mds::kSessionSize, session, sizeof session)) {
      *reason = "session block " + std::to_string(s + 1) + " lies outside the file";
      return false;
    }
    const unsigned number = GetLe16(session + mds::kSessionNumber);
    const unsigned blocks = session[mds::kSessionBlocks];
    const uint64_t blocksAt = GetLe32(session + mds::kSessionBlocksOffset);
    for (unsigned b = 0; b < blocks; b++) {
      Byte block[mds::kBlockSize];
      if (!ReadIn(mdsFile, blocksAt + (uint64_t)b * mds::kBlockSize, block, sizeof block)) {
        *reason = "a track block of session " + std::to_string(number) + " lies outside the file";
        return false;
      }
      const unsigned point = block[mds::kBlockPoint];
      if (point < 1 || point > kMaxTracks)
        continue;  // A0..A2 and other lead-in points
      const std::string name = "track " + std::to_string(point);
      Track t;
      t.number = point;
      t.session = number;
      t.control = (uint8_t)(block[mds::kBlockAdrControl] & 15);
      t.kind = KindOf(block[mds::kBlockMode]);
      // The size passed here includes the subchannel bytes. A mode and size that disagree, such as
      // audio in 2048-byte sectors, end the parse.
      if (!FormatOf(t.kind, GetLe16(block + mds::kBlockSectorSize),
                    block[mds::kBlockSubchannel] == mds::kSubchannelInterleaved, &t)) {
        *reason = name + ": sectors of " + std::to_string(GetLe16(block + mds::kBlockSectorSize)) +
                  " bytes for its mode";
        return false;
      }
      // A count of 0 passes as a single file.
      const uint32_t files_ = GetLe32(block + mds::kBlockFileCount);
      if (files_ > 1) {
        *reason = name + ": split .mdf files (" + std::to_string(files_) + "): not read";
        return false;
      }
      // The frame count is only a check that the address is in range; the track's start comes from
      // the sector number below.
      uint32_t pmsf = 0;
      if (!layout->dvd &&
          !MsfFrames(block[mds::kBlockPMsf], block[mds::kBlockPMsf + 1], block[mds::kBlockPMsf + 2], &pmsf)) {
        *reason = name + ": an address beyond 99:59:74";
        return false;
      }
      const uint32_t plba = GetLe32(block + mds::kBlockStart);
      // This keeps the cast to int32_t exact. A negative start stored as unsigned, such as
      // 0xFFFFFF6A for -150, is refused too.
      if (plba > (uint32_t)INT32_MAX) {
        *reason = name + ": start sector " + std::to_string(plba);
        return false;
      }
      t.start = (int32_t)plba;
      t.offset = GetLe64(block + mds::kBlockFileOffset);
      if (mdf < 0) {
        if (!FooterName(mdsFile, GetLe32(block + mds::kBlockFooterOffset), &mdfName)) {
          *reason = name + ": its file name lies outside the file";
          return false;
        }
        // "*.mdf": this file's name with another extension.
        mdf = mdfName.compare(0, 2, "*.") == 0 ? files.AddSibling(mdfName.substr(1), layout)
                                               : files.Add(mdfName, layout, reason);
        if (mdf < 0) {
          // AddSibling is not given reason, so its failure needs a text here; one that Add has set
          // is kept.
          if (reason->empty())
            *reason = "no " + files.Stem() + mdfName.substr(1) + " beside it";
          return false;
        }
      }
      t.file = (unsigned)mdf;
      if (layout->dvd) {
        // A DVD track's length is the number of whole sectors from its offset to the end of the
        // .mdf: 4096100 bytes at stride 2048 give 2000. An offset past the end gives 0. The stride
        // cannot be 0, as FormatOf has accepted it.
        const uint64_t size = files.Size((unsigned)mdf);
        const uint64_t sectors = size > t.offset ? (size - t.offset) / t.stride : 0;
        t.length = (uint32_t)std::min<uint64_t>(sectors, INT32_MAX);
      } else {
        Byte extra[mds::kExtraSize];
        if (!ReadIn(mdsFile, GetLe32(block + mds::kBlockExtraOffset), extra, sizeof extra)) {
          *reason = name + ": its extra block lies outside the file";
          return false;
        }
        const uint32_t pregap = GetLe32(extra + mds::kExtraPregap);
        t.length = GetLe32(extra + mds::kExtraLength);
        if (pregap > kMaxMsfFrames || t.length > kMaxMsfFrames) {
          *reason = name + ": a pregap or length beyond 99:59:74";
          return false;
        }
        // The pregap is synthesised, where the previous track leaves room.
        const int64_t room = layout->tracks.empty()
                                 ? (int64_t)t.start + kDiscPregap
                                 : (int64_t)t.start - layout->tracks.back().start - layout->tracks.back().length;
        // With the previous track at 0 for 1000 sectors and this one at 1100, a pregap of 150 is
        // cut to 100. Tracks that overlap or come out of order make room negative, which gives 0.
        t.unstoredPregap = (uint32_t)std::max<int64_t>(0, std::min<int64_t>(pregap, room));
      }
      // Track numbers stop at 99, but blocks may repeat one, so the list needs its own limit.
      if (layout->tracks.size() >= kMaxTracks) {
        *reason = "more than 99 tracks";
        return false;
      }
      layout->tracks.push_back(t);
    }
  }
  return true;
}

}  // namespace source
