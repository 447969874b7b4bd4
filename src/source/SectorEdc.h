// The EDC of a CD sector (ECMA-130 Annex A; containers.md 1.3): a CRC-32
// of polynomial 0x8001801B taken LSB first, from 0, with no final XOR.
#pragma once

#include <cstddef>
#include <cstdint>

namespace source {

uint32_t SectorEdc(const uint8_t *data, size_t size);

}  // namespace source
