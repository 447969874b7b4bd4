// CloneCD .ccd (INI text beside a .img of raw sectors and a .sub of
// linear subchannel), containers.md 3: sections, keys and TOC points.
#pragma once

#include <cstdint>

namespace source {
namespace ccd {

// Sections (3.1), named case-insensitively: [CloneCD], [Disc],
// [Session N], [Entry N] (a full-TOC entry), [TRACK N].
const char kCloneCd[] = "CLONECD";
const char kDisc[] = "DISC";
const char kEntry[] = "ENTRY";
const char kTrack[] = "TRACK";

// [Disc] and [Entry N] keys.
const char kTocEntries[] = "TOCENTRIES";
const char kSession[] = "SESSION";
const char kPoint[] = "POINT";
const char kAdr[] = "ADR";
const char kControl[] = "CONTROL";
const char kPMin[] = "PMIN";
const char kPSec[] = "PSEC";
const char kPFrame[] = "PFRAME";
const char kPlba[] = "PLBA";
// [TRACK N] keys: MODE 0 audio, 1 Mode 1, 2 Mode 2; INDEX n in sectors
// from the session's start.
const char kMode[] = "MODE";
const char kIndex0[] = "INDEX 0";
const char kIndex1[] = "INDEX 1";

// Points (3.2): 1..99 a track's INDEX 01, A2 its session's lead-out.
const unsigned kLastTrackPoint = 0x63;
const unsigned kLeadOutPoint = 0xA2;

// The .img holds 2352-byte sectors from LBA 0 without the gaps between
// sessions; the .sub 96 bytes per sector at the same index (3.3).
const uint32_t kImgSector = 2352;
const uint32_t kSubSector = 96;

// More [Entry] sections than 99 tracks and their sessions' points give.
const unsigned kMaxEntries = 1000;

}  // namespace ccd
}  // namespace source
