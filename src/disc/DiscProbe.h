// What an image holds, found from a few sectors before any tree is read:
// the ISO 9660 descriptor set, the UDF volume recognition sequence and the
// boot record.
#pragma once

#include <cstdint>

#include "../source/ImageSource.h"
#include "RockRidgeEntry.h"

namespace disc {

using source::ImageSource;

struct DiscProbe {
  bool udfRecognised = false;   // NSR02 or NSR03 in the recognition sequence
  bool primary = false;
  bool joliet = false;          // a supplementary descriptor the exports take as Joliet
  bool bootRecord = false;      // an El Torito boot record
  uint32_t bootCatalogBlock = 0;
  // The primary descriptor's root directory extent.
  uint32_t rootBlock = 0;
  uint32_t rootLength = 0;
  // The bytes the primary descriptor says its volume spans (space size
  // times block size); 0 where it says nothing usable.
  uint64_t isoClaimedSize = 0;
  RockRidgeDeclaration rockRidge;
};

DiscProbe ProbeDisc(const ImageSource &source);

}  // namespace disc
