// The zisofs compressed file (the Linux transparent-compression format that
// mkzftree and xorriso write, flagged by a Rock Ridge ZF entry): a header,
// a table of block pointers, then each block deflated on its own.
#pragma once

#include <cstdint>

namespace disc {
namespace zisofs {

// The file header.
const unsigned kMagic = 0;  // kMagicBytes
const unsigned kUncompressedSize = 8;  // little-endian 32 bits
const unsigned kHeaderSizeUnits = 12;  // the header's size in 4-byte units
const unsigned kBlockSizeLog2 = 13;
const unsigned kHeaderSize = 16;
const uint8_t kMagicBytes[8] = {0x37, 0xE4, 0x53, 0x96, 0xC9, 0xDB, 0xD6, 0x07};
const unsigned kMinBlockSizeLog2 = 15;
const unsigned kMaxBlockSizeLog2 = 17;

// After the header: one little-endian 32-bit file offset per block and one
// more for the end of the last; a block is the bytes between two pointers,
// none at all standing for a block of zeros.
const unsigned kPointerSize = 4;

}  // namespace zisofs
}  // namespace disc
