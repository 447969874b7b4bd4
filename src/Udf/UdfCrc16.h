// CRC-16 over descriptor bodies: polynomial 0x1021, initial value 0, most
// significant bit first, no reflection and no final XOR (CRC-16/XMODEM).
#pragma once

#include <cstddef>

#include "../common/ResultCodes.h"

namespace NArchive {
namespace NUdf {

UInt16 Crc16(const Byte *data, size_t size);

}  // namespace NUdf
}  // namespace NArchive
