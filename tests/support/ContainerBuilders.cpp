/*
 * Builds disc image containers in memory for tests: sector payloads on one side, and on the other
 * the cue, CloneCD, MDS, NRG, CDI, TOC and WAVE descriptions that point into them. A caller makes
 * sectors, joins them with Append, asks for the matching description and writes the results with
 * WriteFile or WriteText. The builders share no state and take offsets, lengths and addresses as
 * given, so a caller can describe a broken disc as easily as a sound one. The NRG and CDI builders
 * return only a trailer, which belongs behind the sector data.
 */
#include "ContainerBuilders.h"

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>

namespace container_test {

namespace {

// Two decimal digits in one byte: 42 becomes 0x42. Values must stay below 100, as the tens have
// only the high nibble.
uint8_t Bcd(unsigned v) { return (uint8_t)(((v / 10) << 4) | (v % 10)); }

// Overwrites bytes that exist already, so at + width must lie within b; PushLe and PushBe grow the
// vector instead. Only the low width bytes of v are kept: 0x1234 in width 2 gives 34 12.
void PutLe(std::vector<uint8_t> &b, size_t at, uint64_t v, int width) {
  for (int i = 0; i < width; i++)
    b[at + i] = (uint8_t)(v >> (8 * i));
}
void PushLe(std::vector<uint8_t> &b, uint64_t v, int width) {
  for (int i = 0; i < width; i++)
    b.push_back((uint8_t)(v >> (8 * i)));
}
void PushBe(std::vector<uint8_t> &b, uint64_t v, int width) {
  for (int i = width - 1; i >= 0; i--)
    b.push_back((uint8_t)(v >> (8 * i)));
}
// The length is explicit so that zero bytes inside a literal are kept, as WaveFile needs for its
// pad byte.
void PushBytes(std::vector<uint8_t> &b, const char *s, size_t n) {
  for (size_t i = 0; i < n; i++)
    b.push_back((uint8_t)s[i]);
}

}  // namespace

// Wraps 2048-byte blocks in raw CD sectors: sync, BCD address, mode and user data. Error detection
// and correction bytes stay zero, as does whatever stride adds behind the sector. A partial block
// at the end is dropped. The stride must hold at least the data's end, 2064 bytes in mode 1 and
// 2072 in mode 2.
std::vector<uint8_t> RawSectors(const std::vector<uint8_t> &blocks, int32_t firstLba, unsigned mode,
                                uint32_t stride) {
  const size_t count = blocks.size() / 2048;
  std::vector<uint8_t> out(count * stride, 0);
  for (size_t i = 0; i < count; i++) {
    uint8_t *s = &out[i * stride];
    s[0] = 0;
    std::memset(s + 1, 0xFF, 10);
    s[11] = 0;
    // Sector addresses count from 150 frames before LBA 0, so LBA 0 is stamped 00:02:00. A
    // firstLba below -150 would wrap around in the unsigned value.
    const uint32_t msf = (uint32_t)(firstLba + (int32_t)i + 150);
    s[12] = Bcd(msf / 4500);
    s[13] = Bcd(msf / 75 % 60);
    s[14] = Bcd(msf % 75);
    s[15] = (uint8_t)mode;
    // Mode 2 carries its four subheader bytes twice, which moves the user data from offset 16 to
    // 24.
    if (mode == 2) {
      const uint8_t sub[4] = {0, 0, 8, 0};
      std::memcpy(s + 16, sub, 4);
      std::memcpy(s + 20, sub, 4);
    }
    std::memcpy(s + (mode == 2 ? 24 : 16), &blocks[i * 2048], 2048);
  }
  return out;
}

std::vector<uint8_t> Mode2Sectors2336(const std::vector<uint8_t> &blocks) {
  const std::vector<uint8_t> raw = RawSectors(blocks, 0, 2);
  std::vector<uint8_t> out;
  // Drops the 12 sync and 4 header bytes of each sector. What is left starts with the subheader,
  // so user data is at offset 8 of each 2336-byte sector.
  for (size_t at = 0; at < raw.size(); at += 2352)
    out.insert(out.end(), raw.begin() + (long)at + 16, raw.begin() + (long)at + 2352);
  return out;
}

// A pattern that tells sectors apart: each starts 7 higher than the one before, so with seed 5 the
// first bytes are 5, 12, 19. It repeats after 256 sectors. Bytes from 2352 up to the stride stay
// zero; a stride below 2352 would write past the end.
std::vector<uint8_t> AudioSectors(uint32_t count, uint8_t seed, uint32_t stride) {
  std::vector<uint8_t> out((size_t)count * stride, 0);
  for (uint32_t i = 0; i < count; i++)
    for (uint32_t j = 0; j < 2352; j++)
      out[(size_t)i * stride + j] = (uint8_t)(i * 7 + j + seed);
  return out;
}

std::vector<uint8_t> Zeros(uint64_t count, uint32_t size) {
  return std::vector<uint8_t>((size_t)(count * size), 0);
}

// The two vectors must be different objects, since a vector cannot insert a range of itself.
void Append(std::vector<uint8_t> *to, const std::vector<uint8_t> &bytes) {
  to->insert(to->end(), bytes.begin(), bytes.end());
}

// Paths are UTF-8, on Windows too.
bool WriteFile(const std::string &path, const std::vector<uint8_t> &bytes) {
  // If the file cannot be opened the stream is already in a failed state, the write does nothing
  // and the result is false.
  std::ofstream out(std::filesystem::u8path(path), std::ios::binary);
  out.write((const char *)bytes.data(), (std::streamsize)bytes.size());
  return (bool)out;
}

bool WriteText(const std::string &path, const std::string &text) {
  return WriteFile(path, std::vector<uint8_t>(text.begin(), text.end()));
}

// A file that cannot be opened gives an empty vector, just as an empty file does.
std::vector<uint8_t> ReadFile(const std::string &path) {
  std::ifstream in(std::filesystem::u8path(path), std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Wraps 16-bit stereo PCM. A LIST chunk of odd length sits between the format and the data, so the
// samples start at byte 58 and not at the usual 44: a reader has to walk the chunks and honour the
// pad byte.
std::vector<uint8_t> WaveFile(const std::vector<uint8_t> &pcm, uint32_t rate) {
  std::vector<uint8_t> b;
  PushBytes(b, "RIFF", 4);
  // Everything behind this field: "WAVE" (4), the format chunk (8 + 16), the LIST chunk (8 + 5 + 1
  // pad), the data header (8) and the samples.
  PushLe(b, 4 + 24 + 14 + 8 + pcm.size(), 4);
  PushBytes(b, "WAVEfmt ", 8);
  PushLe(b, 16, 4);
  PushLe(b, 1, 2);
  PushLe(b, 2, 2);
  PushLe(b, rate, 4);
  // Four bytes per frame: two channels of two bytes.
  PushLe(b, rate * 4, 4);
  PushLe(b, 4, 2);
  PushLe(b, 16, 2);
  PushBytes(b, "LIST", 4);
  PushLe(b, 5, 4);
  PushBytes(b, "INFO!\0", 6);  // five bytes and the pad
  PushBytes(b, "data", 4);
  PushLe(b, pcm.size(), 4);
  Append(&b, pcm);
  return b;
}

// 75 frames to the second, 4500 to the minute: 4650 gives 01:02:00. The 150 frames that RawSectors
// adds are not added here.
std::string Msf(uint32_t frames) {
  char s[16];
  std::snprintf(s, sizeof s, "%02u:%02u:%02u", frames / 4500, frames / 75 % 60, frames % 75);
  return s;
}

std::string CueText(const std::vector<CueTrack> &tracks) {
  std::string s;
  unsigned n = 0;
  for (const CueTrack &t : tracks) {
    for (const std::string &rem : t.remBefore)
      s += "REM " + rem + "\n";
    // A track without a file name gets no FILE line and so goes on in the file of the track before
    // it.
    if (!t.file.empty())
      s += "FILE \"" + t.file + "\" " + t.fileType + "\n";
    char line[64];
    std::snprintf(line, sizeof line, "  TRACK %02u %s\n", ++n, t.mode.c_str());
    s += line;
    // Zero means no gap line at all, here and for POSTGAP below.
    if (t.pregap)
      s += "    PREGAP " + Msf(t.pregap) + "\n";
    for (const auto &i : t.indexes) {
      std::snprintf(line, sizeof line, "    INDEX %02u %s\n", i.first, Msf(i.second).c_str());
      s += line;
    }
    if (t.postgap)
      s += "    POSTGAP " + Msf(t.postgap) + "\n";
  }
  return s;
}

// Writes one TOC entry per session point and track, then a section per track. The lead-outs decide
// how many sessions there are; a track whose session number exceeds them gets its TRACK section
// but no TOC entry.
std::string CcdText(const CcdDisc &disc) {
  struct Entry {
    unsigned session, point, adr, control;
    int32_t plba;
  };
  std::vector<Entry> entries;
  for (size_t s = 0; s < disc.leadOuts.size(); s++) {
    const unsigned session = (unsigned)s + 1;
    unsigned first = 0, last = 0;
    // First and last follow list order, not the numbers, so tracks have to be listed in ascending
    // order. A session without tracks leaves both at 0.
    for (const CcdTrack &t : disc.tracks)
      if (t.session == session) {
        first = first ? first : t.point;
        last = t.point;
      }
    // For A0 and A1 the minute field holds a track number. It is folded into an address here and
    // taken out again below: track 1 becomes 1 * 4500 - 150 = 4350, and (4350 + 150) / 4500 is 1.
    entries.push_back({session, 0xA0, 1, 4, (int32_t)(first * 4500 - 150)});
    entries.push_back({session, 0xA1, 1, 4, (int32_t)(last * 4500 - 150)});
    entries.push_back({session, 0xA2, 1, 4, disc.leadOuts[s]});
    for (const CcdTrack &t : disc.tracks)
      if (t.session == session)
        entries.push_back({session, t.point, 1, t.control, t.plba});
  }
  // A tocEntries of 0 or more replaces the true count in the header only; the entries written stay
  // the same.
  std::string s = "[CloneCD]\r\nVersion=3\r\n[Disc]\r\nTocEntries=" +
                  std::to_string(disc.tocEntries >= 0 ? (size_t)disc.tocEntries : entries.size()) +
                  "\r\nSessions=" + std::to_string(disc.leadOuts.size()) +
                  "\r\nDataTracksScrambled=0\r\nCDTextLength=0\r\n";
  for (size_t i = 0; i < disc.leadOuts.size(); i++)
    s += "[Session " + std::to_string(i + 1) + "]\r\nPreGapMode=1\r\nPreGapSubC=0\r\n";
  for (size_t i = 0; i < entries.size(); i++) {
    const Entry &e = entries[i];
    // A lead-out at 1000 gives 1150 frames, written as 0:15:25 in plain decimal.
    const uint32_t msf = (uint32_t)(e.plba + 150);
    char point[8];
    std::snprintf(point, sizeof point, "0x%02x", e.point);
    // Points are hexadecimal here but decimal in the TRACK sections: track 10 is Point=0x0a and
    // [TRACK 10].
    s += "[Entry " + std::to_string(i) + "]\r\nSession=" + std::to_string(e.session) + "\r\nPoint=" + point +
         "\r\nADR=0x01\r\nControl=0x0" + std::to_string(e.control) +
         "\r\nTrackNo=0\r\nAMin=0\r\nASec=0\r\nAFrame=0\r\n" + "ALBA=-150\r\nZero=0\r\n";
    if (e.point >= 0xA0 && e.point <= 0xA1)
      s += "PMin=" + std::to_string((e.plba + 150) / 4500) + "\r\nPSec=0\r\nPFrame=0\r\n";
    else
      s += "PMin=" + std::to_string(msf / 4500) + "\r\nPSec=" + std::to_string(msf / 75 % 60) +
           "\r\nPFrame=" + std::to_string(msf % 75) + "\r\n";
    s += "PLBA=" +
         std::to_string(e.point >= 0xA0 && e.point <= 0xA1 ? (int32_t)((e.plba + 150) / 4500 * 4500) - 150
                                                           : e.plba) +
         "\r\n";
  }
  for (const CcdTrack &t : disc.tracks) {
    s += "[TRACK " + std::to_string(t.point) + "]\r\nMODE=" + std::to_string(t.mode) + "\r\n";
    // A negative index 0 means the track has none.
    if (t.index0 >= 0)
      s += "INDEX 0=" + std::to_string(t.index0) + "\r\n";
    s += "INDEX 1=" + std::to_string(t.index1) + "\r\n";
  }
  return s;
}

// Lays the file out in one pass of offsets, then fills a zeroed buffer: header, sessions, track
// blocks, extra blocks, footer, name. Session numbers in the tracks count from 1 and must not
// exceed the number of sessions, as they index perSession directly.
std::vector<uint8_t> MdsBytes(const MdsDisc &disc) {
  const size_t sessions = disc.sessions.size();
  // Blocks per session: A0, A1, A2 and its tracks.
  std::vector<std::vector<const MdsTrack *>> perSession(sessions);
  for (const MdsTrack &t : disc.tracks)
    perSession[t.session - 1].push_back(&t);
  size_t blocks = 0;
  for (const auto &p : perSession)
    blocks += 3 + p.size();
  // With one session of two tracks there are 5 blocks: they start at 0x70, the extra blocks at
  // 0x200, the footer at 0x228 and the name at 0x238.
  const size_t sessionsAt = 0x58, blocksAt = sessionsAt + 0x18 * sessions;
  const size_t extraAt = blocksAt + 0x50 * blocks, footerAt = extraAt + 8 * blocks, nameAt = footerAt + 16;
  // A wide name: each UTF-8 character of one or two bytes as one unit.
  std::vector<uint8_t> name;
  for (size_t i = 0; i < disc.mdfName.size(); i++) {
    const uint8_t c = (uint8_t)disc.mdfName[i];
    if (!disc.wideName) {
      name.push_back(c);
    } else if (c < 0x80) {
      name.push_back(c);
      name.push_back(0);
    } else {
      // Joins a two-byte sequence and steps over its second byte: C3 A9 gives 0xE9, stored as E9
      // 00.
      const unsigned u = ((c & 0x1Fu) << 6) | ((uint8_t)disc.mdfName[++i] & 0x3Fu);
      name.push_back((uint8_t)u);
      name.push_back((uint8_t)(u >> 8));
    }
  }
  // The two spare bytes end the name with a zero in either width.
  std::vector<uint8_t> b(nameAt + name.size() + 2, 0);
  std::memcpy(&b[0], "MEDIA DESCRIPTOR", 16);
  b[0x10] = 1;
  b[0x11] = 5;
  PutLe(b, 0x12, disc.medium, 2);
  PutLe(b, 0x14, sessions, 2);
  PutLe(b, 0x16, 2, 4);
  PutLe(b, 0x50, sessionsAt, 4);
  // Runs on across sessions, because the track blocks of all sessions form one array and each
  // extra block is found by the same index.
  size_t block = 0;
  for (size_t s = 0; s < sessions; s++) {
    const size_t at = sessionsAt + 0x18 * s;
    PutLe(b, at + 0x00, (uint32_t)disc.sessions[s].first, 4);
    PutLe(b, at + 0x04, (uint32_t)disc.sessions[s].second, 4);
    PutLe(b, at + 0x08, s + 1, 2);
    b[at + 0x0A] = (uint8_t)(3 + perSession[s].size());
    b[at + 0x0B] = 3;
    PutLe(b, at + 0x0C, perSession[s].empty() ? 0 : perSession[s].front()->point, 2);
    PutLe(b, at + 0x0E, perSession[s].empty() ? 0 : perSession[s].back()->point, 2);
    PutLe(b, at + 0x14, blocksAt + 0x50 * block, 4);
    // The three lead blocks come before the tracks and hold little more than their point. Their
    // extra blocks stay zero.
    for (unsigned p = 0xA0; p <= 0xA2; p++) {
      const size_t e = blocksAt + 0x50 * block++;
      b[e + 0x02] = 0x14;
      b[e + 0x04] = (uint8_t)p;
    }
    for (const MdsTrack *t : perSession[s]) {
      const size_t e = blocksAt + 0x50 * block;
      const uint32_t msf = t->plba + 150;
      b[e + 0x00] = t->mode;
      b[e + 0x01] = t->subchannel ? 8 : 0;
      b[e + 0x02] = (uint8_t)(0x10 | t->control);
      b[e + 0x04] = (uint8_t)t->point;
      // Plain binary, unlike the BCD in raw sector headers.
      b[e + 0x09] = (uint8_t)(msf / 4500);
      b[e + 0x0A] = (uint8_t)(msf / 75 % 60);
      b[e + 0x0B] = (uint8_t)(msf % 75);
      // This field has two meanings: for medium 0 it is the offset of the track's extra block, for
      // other media the length itself.
      PutLe(b, e + 0x0C, disc.medium ? t->length : extraAt + 8 * block, 4);
      PutLe(b, e + 0x10, t->sectorSize, 2);
      b[e + 0x12] = 2;
      PutLe(b, e + 0x24, t->plba, 4);
      PutLe(b, e + 0x28, t->offset, 8);
      PutLe(b, e + 0x30, disc.fileCount, 4);
      // All tracks share the one footer, whatever fileCount says.
      PutLe(b, e + 0x34, footerAt, 4);
      PutLe(b, extraAt + 8 * block, t->pregap, 4);
      PutLe(b, extraAt + 8 * block + 4, t->length, 4);
      block++;
    }
  }
  PutLe(b, footerAt, nameAt, 4);
  PutLe(b, footerAt + 4, disc.wideName ? 1 : 0, 4);
  std::copy(name.begin(), name.end(), b.begin() + (long)nameAt);
  return b;
}

// Writes a chain of chunks, big-endian, for each session either a cue sheet with a DAO chunk or,
// for tao, a single track list. The closing record gives chainOffset, which the caller must set to
// where this trailer lands in the file.
std::vector<uint8_t> NrgTrailer(const std::vector<NrgSession> &sessions, bool v2, uint64_t chainOffset, bool cues,
                                bool sinf) {
  std::vector<uint8_t> b;
  auto chunk = [&](const char *id, const std::vector<uint8_t> &payload) {
    PushBytes(b, id, 4);
    PushBe(b, payload.size(), 4);
    Append(&b, payload);
  };
  // Counts tracks over the whole disc, including those of tao sessions, so a later session's
  // numbers continue.
  unsigned number = 1;
  for (const NrgSession &s : sessions) {
    if (!s.tao) {
      std::vector<uint8_t> cue;
      auto point = [&](uint8_t adrCtl, uint8_t track, uint8_t index, int32_t lba) {
        cue.push_back(adrCtl);
        cue.push_back(track);
        cue.push_back(index);
        cue.push_back(0);
        // Both address forms fill four bytes, so a cue point is 8 bytes either way: a zero and
        // three BCD values, or the signed LBA.
        if (cues) {
          const uint32_t msf = (uint32_t)(lba + 150);
          cue.push_back(0);
          cue.push_back(Bcd(msf / 4500));
          cue.push_back(Bcd(msf / 75 % 60));
          cue.push_back(Bcd(msf % 75));
        } else {
          PushBe(cue, (uint32_t)lba, 4);
        }
      };
      point(0x01, 0, 0, s.tracks.empty() ? -150 : s.tracks[0].lba0);
      unsigned n = number;
      for (const NrgTrack &t : s.tracks) {
        // Control goes in the high nibble: 4 gives 0x41. The track number is BCD here, but plain
        // binary in the DAO header.
        point((uint8_t)(t.control << 4 | 1), Bcd(n), 0, t.lba0);
        point((uint8_t)(t.control << 4 | 1), Bcd(n), 1, t.lba1);
        n++;
      }
      const NrgTrack &last = s.tracks.back();
      // The lead-out follows from the last track's size, gap included: 300 sectors from LBA -150
      // end at 150.
      point(0x01, 0xAA, 1, last.lba0 + (int32_t)((last.end - last.index0) / last.sectorSize));
      chunk(v2 && !cues ? "CUEX" : "CUES", cue);
      std::vector<uint8_t> dao(22, 0);
      dao[18] = 0;
      dao[19] = 1;
      dao[20] = (uint8_t)number;
      dao[21] = (uint8_t)(number + s.tracks.size() - 1);
      // Asking for MSF cues also takes the narrow DAO form, even in v2, so the ids and offset
      // widths stay paired. A track entry is 30 bytes narrow and 42 wide.
      const bool wide = v2 && !cues;
      for (const NrgTrack &t : s.tracks) {
        for (int i = 0; i < 12; i++)
          dao.push_back(0);
        PushBe(dao, t.sectorSize, 2);
        dao.push_back(t.mode);
        dao.push_back(0);
        dao.push_back(0);
        dao.push_back(1);
        PushBe(dao, t.index0, wide ? 8 : 4);
        PushBe(dao, t.index1, wide ? 8 : 4);
        PushBe(dao, t.end, wide ? 8 : 4);
      }
      PutLe(dao, 0, 0, 4);
      chunk(wide ? "DAOX" : "DAOI", dao);
    } else {
      std::vector<uint8_t> etn;
      for (const NrgTrack &t : s.tracks) {
        PushBe(etn, t.index1, v2 ? 8 : 4);
        // The list starts at index 1, so a gap before it is in neither the offset nor the length.
        PushBe(etn, t.end - t.index1, v2 ? 8 : 4);
        PushBe(etn, t.mode, 4);
        PushBe(etn, (uint32_t)t.lba1, 4);
        PushBe(etn, 0, v2 ? 8 : 4);
      }
      chunk(v2 ? "ETN2" : "ETNF", etn);
    }
    std::vector<uint8_t> count;
    PushBe(count, s.tracks.size(), 4);
    if (sinf)
      chunk("SINF", count);
    number += (unsigned)s.tracks.size();
  }
  std::vector<uint8_t> mtyp;
  PushBe(mtyp, 1, 4);
  chunk("MTYP", mtyp);
  // The empty chunk ends the chain; the id and offset after it are no chunk and have no length
  // field. They take 12 bytes in v2 and 8 otherwise.
  chunk("END!", {});
  if (v2) {
    PushBytes(b, "NER5", 4);
    PushBe(b, chainOffset, 8);
  } else {
    PushBytes(b, "NERO", 4);
    PushBe(b, chainOffset, 4);
  }
  return b;
}

std::vector<uint8_t> CdiTrailer(const std::vector<std::vector<CdiTrack>> &sessions, uint64_t descriptorOffset,
                                uint32_t version) {
  std::vector<uint8_t> b;
  PushLe(b, sessions.size(), 2);
  // The track count of the whole disc, repeated in every track block.
  unsigned total = 0;
  for (const auto &s : sessions)
    total += (unsigned)s.size();
  for (size_t k = 0; k < sessions.size(); k++) {
    std::vector<uint8_t> block(15, 0);
    block[1] = (uint8_t)sessions[k].size();
    Append(&b, block);
    for (const CdiTrack &t : sessions[k]) {
      const uint8_t marker[12] = {0xFF, 0xFF, 0, 0, 1, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF};
      std::vector<uint8_t> tb(marker, marker + 12);
      tb.resize(0x0F, 0);
      tb.push_back((uint8_t)total);
      tb.push_back((uint8_t)t.name.size());
      PushBytes(tb, t.name.data(), t.name.size());
      // Pads to a distance from the end of the name, not to a fixed offset, so the fields below
      // move with it: after a 5-byte name they start at 0x33. The name's length is a single byte,
      // which limits it to 255.
      tb.resize(0x2E + t.name.size(), 0);
      PushLe(tb, 0x0098, 2);
      PushLe(tb, 2, 2);
      PushLe(tb, t.pregap, 4);
      PushLe(tb, t.length, 4);
      PushLe(tb, 0, 4);  // CD-TEXT blocks
      PushLe(tb, 0, 2);
      PushLe(tb, t.mode, 4);
      PushLe(tb, 0, 4);
      PushLe(tb, k, 4);
      PushLe(tb, 0, 4);  // track number from 0 within: not read
      PushLe(tb, t.start, 4);
      PushLe(tb, t.pregap + t.length, 4);
      for (int i = 0; i < 16; i++)
        tb.push_back(0);
      PushLe(tb, t.readMode, 4);
      PushLe(tb, t.control, 4);
      tb.push_back(0);
      PushLe(tb, t.pregap + t.length, 4);
      PushLe(tb, 0, 4);
      for (int i = 0; i < 12 + 4 + 99; i++)
        tb.push_back(0);
      Append(&b, tb);
    }
  }
  std::vector<uint8_t> end(15, 0);  // the session block without tracks
  Append(&b, end);
  // Counts the version and this value too, 4 bytes each, so it is the size of the whole trailer,
  // measured back from the end of the file. Other versions store the caller's descriptorOffset
  // instead.
  const uint64_t length = b.size() + 8;
  PushLe(b, version, 4);
  PushLe(b, version == 0x80000006 ? length : descriptorOffset, 4);
  return b;
}

// Packs one input as a format byte, a size byte and the control bytes: a size of 3 stands for 192
// KiB.
std::vector<uint8_t> ContainerInput(ContainerFormat format, uint8_t sizeIn64KiB,
                                    const std::vector<uint8_t> &control) {
  std::vector<uint8_t> input(2 + control.size());
  input[0] = (uint8_t)format;
  input[1] = sizeIn64KiB;
  std::copy(control.begin(), control.end(), input.begin() + 2);
  return input;
}

std::string TocText(const std::vector<TocTrack> &tracks, const std::string &header) {
  std::string s = header + "\n\n";
  for (const TocTrack &t : tracks) {
    // The comment line before each track makes a parser skip comments between statements.
    // Statements are copied as they are, one per line.
    s += "// a track\nTRACK " + t.mode + "\n";
    for (const std::string &st : t.statements)
      s += st + "\n";
    s += "\n";
  }
  return s;
}

}  // namespace container_test
