// Nero: one forward walk of the chunk chain between its first chunk and
// the footer (it cannot come back on itself), grouped into sessions at
// each SINF. A DAO session's tracks come from DAOI/DAOX with their
// addresses from CUES/CUEX; a TAO session's from ETNF/ETN2 (containers.md 5).
#include <cstring>
#include <map>
#include <vector>

#include "../common/ByteOrder.h"
#include "CdAddress.h"
#include "ContainerParsers.h"
#include "NeroLayout.h"

namespace source {

namespace {

// The id has a fifth byte that stays zero, so the four bytes copied from the file can be compared
// with strcmp.
struct Chunk {
  char id[5] = {0};
  std::vector<Byte> payload;
};

// The chunks that describe one session, null where absent. The pointers lead into ParseNero's
// chunk vector, which must not grow or move while they are in use.
struct SessionChunks {
  const Chunk *cue = nullptr, *dao = nullptr, *etn = nullptr;
  bool Empty() const { return !cue && !dao && !etn; }
};

// Null for a code the table does not hold; LayDao and LayTao both refuse the track then.
const nrg::Mode *FindMode(unsigned code) {
  for (const nrg::Mode &m : nrg::kModes)
    if (m.code == code)
      return &m;
  return nullptr;
}

uint64_t Be64(const Byte *p) { return ((uint64_t)GetBe32(p) << 32) | GetBe32(p + 4); }

bool IsId(const Chunk &c, const char *a, const char *b) {
  return std::strcmp(c.id, a) == 0 || std::strcmp(c.id, b) == 0;
}

// Finds the footer, then follows the chain from the offset it gives until END!, keeping the chunks
// that describe tracks or close sessions. *sectorsEnd receives the start of the chain, which
// ParseNero later uses as the limit for track data.
bool WalkChunks(const ImageSource &nrg, std::vector<Chunk> *chunks, uint64_t *sectorsEnd, std::string *reason) {
  const uint64_t size = nrg.Size();
  Byte tail[nrg::kFooterV2];
  uint64_t first, end;
  // The NER5 footer is the longer one and carries a 64-bit offset; NERO carries 32 bits. Each is
  // looked for at its own distance from the end of the file.
  if (size >= nrg::kFooterV2 && nrg.ReadExactAt(size - nrg::kFooterV2, tail, sizeof tail) &&
      std::memcmp(tail, "NER5", 4) == 0) {
    first = Be64(tail + 4);
    end = size - nrg::kFooterV2;
  } else if (size >= nrg::kFooterV1 && nrg.ReadExactAt(size - nrg::kFooterV1, tail, nrg::kFooterV1) &&
             std::memcmp(tail, "NERO", 4) == 0) {
    first = GetBe32(tail + 4);
    end = size - nrg::kFooterV1;
  } else {
    *reason = "no NER5 or NERO footer";
    return false;
  }
  if (first >= end) {
    *reason = "the footer points outside the file";
    return false;
  }
  *sectorsEnd = first;
  // Each round moves on by at least a chunk header, so the walk ends even when chunks have zero
  // length; the count bounds how long a chain of tiny chunks can keep it busy.
  for (uint64_t at = first, walked = 0;; walked++) {
    if (walked > nrg::kMaxChunks) {
      *reason = "more than " + std::to_string(nrg::kMaxChunks) + " chunks";
      return false;
    }
    Byte head[nrg::kChunkHeader];
    if (at > end || end - at < nrg::kChunkHeader || !nrg.ReadExactAt(at, head, sizeof head)) {
      *reason = "the chunks run into the footer without END!";
      return false;
    }
    Chunk c;
    std::memcpy(c.id, head, 4);
    const uint64_t length = GetBe32(head + 4);
    if (std::strcmp(c.id, "END!") == 0)
      return true;
    // The header check above guarantees that this subtraction cannot wrap. Passing this test also
    // keeps the next position at or before the footer.
    if (length > end - at - nrg::kChunkHeader) {
      *reason = std::string("chunk ") + c.id + " runs past the footer";
      return false;
    }
    const bool wanted =
        IsId(c, "CUES", "CUEX") || IsId(c, "DAOI", "DAOX") || IsId(c, "ETNF", "ETN2") || IsId(c, "SINF", "SINF");
    if (wanted) {
      // Checked before the resize, so a length field cannot ask for an arbitrarily large buffer.
      // Chunks that are not wanted are skipped by length and never loaded.
      if (length > nrg::kMaxCueBytes) {
        *reason =
            std::string("chunk ") + c.id + " of " + std::to_string(length) + " bytes, more than a disc needs";
        return false;
      }
      c.payload.resize((size_t)length);
      if (length && !nrg.ReadExactAt(at + nrg::kChunkHeader, c.payload.data(), (size_t)length)) {
        *reason = std::string("chunk ") + c.id + " cannot be read";
        return false;
      }
      chunks->push_back(std::move(c));
    }
    at += nrg::kChunkHeader + length;
  }
}

// A CUE chunk's index points by track: index 0 and 1 addresses.
struct Indexes {
  // INT64_MIN marks an index the chunk did not give; no real address can equal it, since ReadCue
  // limits addresses to the disc's range.
  int64_t index0 = INT64_MIN, index1 = INT64_MIN;
  uint8_t control = 0;
};

// Collects the INDEX 00 and 01 addresses by track number as logical blocks, whichever form the
// chunk stores. Bytes at the end that do not fill an entry are ignored.
bool ReadCue(const Chunk &cue, std::map<unsigned, Indexes> *points, std::string *reason) {
  const bool cuex = std::strcmp(cue.id, "CUEX") == 0;
  for (size_t at = 0; at + nrg::kCueEntry <= cue.payload.size(); at += nrg::kCueEntry) {
    const Byte *e = &cue.payload[at];
    unsigned track, index;
    if (e[nrg::kCueTrack] == 0xAA || e[nrg::kCueTrack] == 0)
      continue;  // lead-out, lead-in
    if (!FromBcd(e[nrg::kCueTrack], &track) || !FromBcd(e[nrg::kCueIndex], &index) || track < 1) {
      *reason = "a CUE entry with a track or index not in BCD";
      return false;
    }
    int64_t lba;
    if (cuex) {
      // CUEX stores a signed block number, so the cast matters: 0xFFFFFF6A is -150, an address
      // within the first pregap.
      lba = (int32_t)GetBe32(e + nrg::kCueAddress);
    } else {
      unsigned m, s, f;
      uint32_t frames;
      // CUES stores minute, second and frame in BCD, in the last three of the four address bytes.
      if (!FromBcd(e[nrg::kCueAddress + 1], &m) || !FromBcd(e[nrg::kCueAddress + 2], &s) ||
          !FromBcd(e[nrg::kCueAddress + 3], &f) || !MsfFrames(m, s, f, &frames)) {
        *reason = "a CUES address beyond 99:59:74";
        return false;
      }
      // Disc time starts before block 0, by the length of the first pregap: 00:02:00 is 150 frames
      // and becomes block 0.
      lba = (int64_t)frames - kDiscPregap;
    }
    if (lba < -kDiscPregap || lba > kMaxLba) {
      *reason = "a CUE address beyond 99:59:74";
      return false;
    }
    // Entries for one track share a record. A repeated index replaces the earlier address, and an
    // index above 1 leaves both addresses alone but still sets the control bits.
    Indexes &p = (*points)[track];
    p.control = (uint8_t)(e[nrg::kCueAdrControl] >> 4);
    if (index == 0)
      p.index0 = lba;
    else if (index == 1)
      p.index1 = lba;
  }
  return true;
}

bool Fill(Track *t, const nrg::Mode &mode) {
  t->kind = mode.kind;
  t->format = mode.format;
  t->stride = mode.size;
  t->subchannel = mode.subchannel;
  return true;
}

// Joins two chunks track by track: the DAO chunk gives the mode and the byte offsets, the CUE
// chunk the disc address and control bits. A missing CUE chunk leaves the map empty, so the first
// track is refused for lacking INDEX 01.
bool LayDao(const SessionChunks &s, unsigned session, DiscLayout *layout, std::string *reason) {
  const Chunk &dao = *s.dao;
  const bool v2 = std::strcmp(dao.id, "DAOX") == 0;
  const size_t entry = v2 ? nrg::kDaoTrackV2 : nrg::kDaoTrackV1;
  if (dao.payload.size() < nrg::kDaoHeader || (dao.payload.size() - nrg::kDaoHeader) % entry != 0) {
    *reason = std::string(dao.id) + " of " + std::to_string(dao.payload.size()) + " bytes";
    return false;
  }
  std::map<unsigned, Indexes> points;
  if (s.cue && !ReadCue(*s.cue, &points, reason))
    return false;
  const size_t count = (dao.payload.size() - nrg::kDaoHeader) / entry;
  const unsigned firstTrack = dao.payload[nrg::kDaoFirstTrack];
  for (size_t i = 0; i < count; i++) {
    const Byte *e = &dao.payload[nrg::kDaoHeader + i * entry];
    // Numbers are not stored per entry; they count up from the header's first track.
    const unsigned number = firstTrack + (unsigned)i;
    const std::string name = "track " + std::to_string(number);
    const nrg::Mode *mode = FindMode(e[nrg::kDaoMode]);
    const uint32_t size = GetBe16(e + nrg::kDaoSectorSize);
    // The mode code and the stored sector size must agree, since the divisions below use that size
    // as the stride.
    if (!mode || mode->size != size) {
      *reason = name + ": mode " + std::to_string(e[nrg::kDaoMode]) + " with sectors of " + std::to_string(size) +
                " bytes";
      return false;
    }
    const size_t w = v2 ? 8 : 4;
    auto offset = [&](size_t k) {
      const Byte *p = e + nrg::kDaoIndex0 + k * w;
      return v2 ? Be64(p) : (uint64_t)GetBe32(p);
    };
    // Three offsets follow one another: pregap start, INDEX 01, and the end, which is exclusive.
    const uint64_t index0 = offset(0), index1 = offset(1), end = offset(2);
    // The order tests come first so that the unsigned differences cannot wrap. INDEX 01 may equal
    // the start, meaning no pregap, but at least one sector must follow it. The frame limit keeps
    // the length within 32 bits.
    if (index1 < index0 || end <= index1 || (index1 - index0) % size || (end - index0) % size ||
        (end - index0) / size > kMaxMsfFrames) {
      *reason = name + ": its offsets are out of order or not whole sectors";
      return false;
    }
    Track t;
    Fill(&t, *mode);
    t.number = number;
    t.session = session;
    t.offset = index0;
    // The length includes the pregap. With 2352-byte sectors and offsets 0, 352800 and 1058400,
    // the length is 450 and the pregap 150.
    t.length = (uint32_t)((end - index0) / size);
    t.pregap = (uint32_t)((index1 - index0) / size);
    const auto p = points.find(number);
    if (p == points.end() || p->second.index1 == INT64_MIN) {
      *reason = name + " has no INDEX 01 in the CUE chunk";
      return false;
    }
    t.control = p->second.control;
    // Checked only if the CUE chunk gives INDEX 00: its distance to INDEX 01 must equal the pregap
    // worked out from the file offsets.
    if (p->second.index0 != INT64_MIN && p->second.index0 + t.pregap != p->second.index1) {
      *reason = name + ": the CUE and DAO chunks disagree on its pregap";
      return false;
    }
    // The start is that of the pregap, not of INDEX 01: with INDEX 01 at block 0 and a pregap of
    // 150 it is -150.
    t.start = (int32_t)(p->second.index1 - t.pregap);
    layout->tracks.push_back(t);
  }
  return true;
}

// Takes everything from the one chunk; a CUE chunk in the same session is not consulted. An empty
// payload adds no tracks and is no error here.
bool LayTao(const SessionChunks &s, unsigned session, DiscLayout *layout, std::string *reason) {
  const Chunk &etn = *s.etn;
  const bool v2 = std::strcmp(etn.id, "ETN2") == 0;
  const size_t entry = v2 ? nrg::kEtnTrackV2 : nrg::kEtnTrackV1;
  if (etn.payload.size() % entry != 0) {
    *reason = std::string(etn.id) + " of " + std::to_string(etn.payload.size()) + " bytes";
    return false;
  }
  for (size_t at = 0; at < etn.payload.size(); at += entry) {
    const Byte *e = &etn.payload[at];
    // The entries hold no track number, so counting goes on from the last track laid, across
    // sessions: if session 1 ended with track 3, this one begins with 4.
    const unsigned number = layout->tracks.empty() ? 1 : layout->tracks.back().number + 1;
    const std::string name = "track " + std::to_string(number);
    const uint64_t offset = v2 ? Be64(e) : GetBe32(e);
    const uint64_t length = v2 ? Be64(e + 8) : GetBe32(e + 4);
    const nrg::Mode *mode = FindMode(GetBe32(e + (v2 ? 16 : 8)) & 0xFF);
    const uint32_t start = GetBe32(e + (v2 ? 20 : 12));
    if (!mode) {
      *reason = name + ": mode " + std::to_string(GetBe32(e + (v2 ? 16 : 8))) + " is not known";
      return false;
    }
    // The start is compared unsigned, so a negative address stored in the file turns into a huge
    // value and is refused too.
    if (length % mode->size || length / mode->size > kMaxMsfFrames || start > (uint32_t)kMaxLba) {
      *reason = name + ": a length that is not whole sectors, or beyond 99:59:74";
      return false;
    }
    Track t;
    Fill(&t, *mode);
    t.number = number;
    t.session = session;
    // No control bits are read here, so they follow from the mode: 4 is the data track bit.
    t.control = mode->kind == TrackKind::Audio ? 0 : 4;
    t.offset = offset;
    t.length = (uint32_t)(length / mode->size);
    t.start = (int32_t)start;
    layout->tracks.push_back(t);
  }
  return true;
}

}  // namespace

bool ParseNero(const ImageSource &nrgFile, SetFiles &files, DiscLayout *layout, std::string *reason) {
  layout->container = "nrg";
  std::vector<Chunk> chunks;
  uint64_t sectorsEnd = 0;
  if (!WalkChunks(nrgFile, &chunks, &sectorsEnd, reason))
    return false;
  // SINF closes a session; without it, a chunk of a kind the session
  // already has starts the next one.
  std::vector<SessionChunks> sessions(1);
  for (const Chunk &c : chunks) {
    auto slotOf = [&](SessionChunks &s) {
      return IsId(c, "CUES", "CUEX")   ? &s.cue
             : IsId(c, "DAOI", "DAOX") ? &s.dao
             : IsId(c, "ETNF", "ETN2") ? &s.etn
                                       : nullptr;
    };
    // A null slot means SINF, the one kind WalkChunks keeps that has no place in a session. CUEX,
    // DAOX, SINF, CUEX, DAOX, SINF gives two sessions.
    const Chunk **slot = slotOf(sessions.back());
    if (!slot) {
      if (!sessions.back().Empty())
        sessions.emplace_back();
      continue;
    }
    if (*slot) {
      sessions.emplace_back();
      // Growing the vector may move its elements, so the old slot pointer must not be used again.
      slot = slotOf(sessions.back());
    }
    *slot = &c;
  }
  // A closing SINF leaves an empty session at the back, which would otherwise be refused below for
  // having no tracks.
  if (sessions.back().Empty())
    sessions.pop_back();
  if (sessions.empty()) {
    *reason = "no DAO or TAO chunk";
    return false;
  }
  const unsigned self = (unsigned)files.AddSelf(layout);
  for (size_t k = 0; k < sessions.size(); k++) {
    const SessionChunks &s = sessions[k];
    if (!s.dao && !s.etn) {
      *reason = "session " + std::to_string(k + 1) + " has no DAO or TAO chunk";
      return false;
    }
    const size_t before = layout->tracks.size();
    // The DAO chunk wins when a session has both kinds.
    if (!(s.dao ? LayDao(s, (unsigned)k + 1, layout, reason) : LayTao(s, (unsigned)k + 1, layout, reason)))
      return false;
    if (layout->tracks.size() > kMaxTracks) {
      *reason = "more than 99 tracks";
      return false;
    }
    // Only the tracks this session added still need their file and the bounds check.
    for (size_t i = before; i < layout->tracks.size(); i++) {
      Track &t = layout->tracks[i];
      t.file = self;
      // The sectors lie before the chain: a track reaching into it is broken.
      if (t.offset > sectorsEnd || (uint64_t)t.length * t.stride > sectorsEnd - t.offset) {
        *reason = "track " + std::to_string(t.number) + " reaches into the chunks";
        return false;
      }
    }
  }
  return true;
}

}  // namespace source
