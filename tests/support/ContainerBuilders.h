// Control files and image sets built in memory the way containers.md
// describes each format: cue and cdrdao text, CloneCD .ccd, Alcohol .mds,
// Nero's chunks and footer, DiscJuggler's descriptor and trailer; and the
// raw sectors their data files hold.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace container_test {

// Raw 2352-byte sectors (plus zero subchannel to fill stride) of 2048-byte
// blocks at disc address firstLba: sync, BCD header, mode 1, or mode 2
// Form 1 with the subheader 00 00 08 00. EDC and ECC stay zero.
std::vector<uint8_t> RawSectors(const std::vector<uint8_t> &blocks, int32_t firstLba, unsigned mode,
                                uint32_t stride = 2352);
// The 2336 bytes after sync and header of Form 1 sectors.
std::vector<uint8_t> Mode2Sectors2336(const std::vector<uint8_t> &blocks);
// count sectors of audio-like bytes: sector i, byte j holds (i * 7 + j) & 0xFF
// offset by seed.
std::vector<uint8_t> AudioSectors(uint32_t count, uint8_t seed, uint32_t stride = 2352);
// count zero sectors of size bytes.
std::vector<uint8_t> Zeros(uint64_t count, uint32_t size);

void Append(std::vector<uint8_t> *to, const std::vector<uint8_t> &bytes);
bool WriteFile(const std::string &path, const std::vector<uint8_t> &bytes);
bool WriteText(const std::string &path, const std::string &text);
std::vector<uint8_t> ReadFile(const std::string &path);

// A RIFF WAVE file of CD audio: fmt, a LIST chunk of odd length (so that
// the samples do not start at the canonical 44), then data holding pcm.
// rate sets the fmt's sample rate.
std::vector<uint8_t> WaveFile(const std::vector<uint8_t> &pcm, uint32_t rate = 44100);

// "MM:SS:FF" of a frame count.
std::string Msf(uint32_t frames);

// Cue sheet text: per track an optional FILE and REM lines before it.
struct CueTrack {
  std::string file;  // a FILE command before the track when non-empty
  std::string fileType = "BINARY";
  std::string mode = "MODE1/2352";
  std::vector<std::string> remBefore;                             // "SESSION 02", "LEAD-OUT 01:30:00"
  std::vector<std::pair<unsigned, uint32_t>> indexes = {{1, 0}};  // number, frames in its FILE
  uint32_t pregap = 0, postgap = 0;                               // PREGAP / POSTGAP when non-zero
};
std::string CueText(const std::vector<CueTrack> &tracks);

// CloneCD: TOC entries and [TRACK] sections.
struct CcdTrack {
  unsigned session = 1;
  unsigned point = 1;
  unsigned control = 4;
  int32_t plba = 0;                 // its INDEX 01
  unsigned mode = 1;                // [TRACK] MODE
  int32_t index0 = -1, index1 = 0;  // from the session's start; -1 leaves INDEX 0 out
};
struct CcdDisc {
  std::vector<CcdTrack> tracks;
  std::vector<int32_t> leadOuts;  // each session's A2 PLBA
  int tocEntries = -1;            // the TocEntries written; -1: the true count
};
std::string CcdText(const CcdDisc &disc);

// Alcohol .mds v1.
struct MdsTrack {
  unsigned session = 1;
  unsigned point = 1;
  uint8_t mode = 0xAA;
  uint16_t sectorSize = 2352;
  bool subchannel = false;
  uint8_t control = 4;
  uint32_t plba = 0;
  uint64_t offset = 0;  // in the .mdf
  uint32_t pregap = 0, length = 0;
};
struct MdsDisc {
  uint16_t medium = 0;  // 0x10 DVD-ROM
  std::vector<MdsTrack> tracks;
  std::vector<std::pair<int32_t, int32_t>> sessions = {{-150, 0}};  // start, end
  std::string mdfName = "*.mdf";
  bool wideName = false;  // written as UTF-16LE (ASCII and Latin-1 names)
  uint32_t fileCount = 1;
};
std::vector<uint8_t> MdsBytes(const MdsDisc &disc);

// Nero: a DAO session's tracks with their file offsets and CUE addresses;
// a TAO session writes ETNF/ETN2 from offset, index1 - index0 ignored.
struct NrgTrack {
  uint8_t mode = 0x05;
  uint16_t sectorSize = 2352;
  uint64_t index0 = 0, index1 = 0, end = 0;  // file offsets
  int32_t lba0 = -150, lba1 = 0;             // CUE addresses of index 0 and 1
  uint8_t control = 4;
};
struct NrgSession {
  bool tao = false;
  std::vector<NrgTrack> tracks;
};
// The chunks and footer to append at chainOffset (the sectors' end).
// cues: CUES and DAOI (BCD addresses, 32-bit offsets); sinf: a SINF chunk
// after each session.
std::vector<uint8_t> NrgTrailer(const std::vector<NrgSession> &sessions, bool v2, uint64_t chainOffset,
                                bool cues = false, bool sinf = true);

// DiscJuggler: track blocks of each session, then the trailer.
struct CdiTrack {
  unsigned mode = 1;                  // 0 audio, 1 Mode 1, 2 Mode 2
  unsigned readMode = 2;              // 0 2048, 1 2336, 2 2352, 3 2368, 4 2448
  uint32_t pregap = 150, length = 0;  // stored sectors: pregap + length
  uint32_t start = 0;                 // LBA of INDEX 01
  uint8_t control = 4;
  std::string name = "image.iso";
};
// The descriptor and trailer to append at descriptorOffset.
std::vector<uint8_t> CdiTrailer(const std::vector<std::vector<CdiTrack>> &sessions, uint64_t descriptorOffset,
                                uint32_t version = 0x80000006);

// cdrdao: each track's mode and statements, written one a line.
struct TocTrack {
  std::string mode;
  std::vector<std::string> statements;
};
std::string TocText(const std::vector<TocTrack> &tracks, const std::string &header = "CD_ROM");

// The input of the containers' fuzz target (support/ContainerDrive.h):
// the format, the size of every file the control file names in 64 KiB,
// then the control file.
enum ContainerFormat : uint8_t { kCue, kCcd, kMds, kNrg, kCdi, kToc, kContainerFormats };
std::vector<uint8_t> ContainerInput(ContainerFormat format, uint8_t sizeIn64KiB,
                                    const std::vector<uint8_t> &control);

}  // namespace container_test
