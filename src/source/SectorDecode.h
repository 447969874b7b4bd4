// One stored sector taken apart: where its user data lies, whether it is
// Form 2, and whether its sync, header address and EDC are what they
// should be. Damage is reported, never hidden: the bytes are served as
// they are stored.
#pragma once

#include <cstdint>

#include "DiscLayout.h"

namespace source {

enum class SectorDamage : uint8_t { None, Sync, Address, Edc };
// "bad sync", "wrong header address", "bad EDC"
const char *SectorDamageText(SectorDamage damage);

struct SectorData {
  uint32_t user = 0;   // offset of the user data in the stored sector
  uint32_t size = 0;   // 2048, 2324 for Form 2; 0 for a sector without data
  bool form2 = false;
  SectorDamage damage = SectorDamage::None;
};

// stored holds at least the format's size (2352, 2336, 2324 or 2048)
// bytes of the sector at disc address lba, of a track of kind. Without
// verify the EDC is left unchecked (sync and header cost nothing).
SectorData DecodeSector(const uint8_t *stored, SectorFormat format, TrackKind kind, int32_t lba, bool verify = true);

// The disc address a raw sector's header gives (its BCD minute, second
// and frame less the 150 frames before LBA 0).
int32_t HeaderLba(const uint8_t *raw);

// The size of one stored sector of format, without subchannel bytes.
uint32_t FormatSize(SectorFormat format);

}  // namespace source
