// Where the fields of each compressed image format lie: the magic bytes a
// file is recognised by, and the headers, indexes and trailers the
// decoders walk. All offsets are in bytes from the start of the named
// structure.
#pragma once

#include <cstddef>
#include <cstdint>

namespace source {
namespace layout {

// CSO v0/v1/v2 ("CISO") and ZSO ("ZISO"), containers.md 8.1; little-endian.
namespace cso {
const char kMagicCso[4] = {'C', 'I', 'S', 'O'};
const char kMagicZso[4] = {'Z', 'I', 'S', 'O'};
const size_t kMagic = 0x00;
const size_t kHeaderSize = 0x04;  // u32, unreliable in CSO v0/v1
const size_t kTotalBytes = 0x08;  // u64, bytes of the plain image
const size_t kBlockSize = 0x10;   // u32
const size_t kVersion = 0x14;     // u8
const size_t kIndexShift = 0x15;  // u8
const size_t kHeaderLength = 0x18;
const size_t kIndexStart = 0x18;  // u32 entries, one per block plus one
const size_t kIndexEntry = 4;
const uint32_t kPlainBit = 0x80000000u;  // meaning by version, see below
const uint32_t kPositionMask = 0x7FFFFFFFu;
}  // namespace cso

// gzip members, RFC 1952 2.3.
namespace gzip {
const uint8_t kId1 = 0x1F;
const uint8_t kId2 = 0x8B;
const uint8_t kMethodDeflate = 8;
const size_t kMethod = 2;
const size_t kMinimumMember = 18;  // 10-byte header, empty deflate, 8-byte trailer
const size_t kTrailer = 8;         // CRC32, ISIZE
const size_t kWindow = 32768;      // the deflate window, RFC 1951 2
}  // namespace gzip

// xz streams, The .xz File Format 1.1.0, 2.1.
namespace xz {
const uint8_t kHeaderMagic[6] = {0xFD, '7', 'z', 'X', 'Z', 0x00};
const uint8_t kFooterMagic[2] = {'Y', 'Z'};
const size_t kStreamHeader = 12;
const size_t kStreamFooter = 12;
const size_t kPadding = 4;             // streams and their padding align to 4 bytes
}  // namespace xz

// zstd frames, RFC 8878 3.1; the seekable format's seek table is a
// skippable frame at the end (zstd contrib/seekable_format, version 0.1).
namespace zstd {
const uint32_t kFrameMagic = 0xFD2FB528u;      // u32 LE at the start of a frame
const uint32_t kSkippableMagic = 0x184D2A50u;  // low nibble free
const uint32_t kSkippableMask = 0xFFFFFFF0u;
}  // namespace zstd

// bzip2 streams: "BZh" and the block size level, then blocks each opened
// by a 48-bit magic and their CRC, then the end-of-stream magic and the
// stream's combined CRC. Blocks start at any bit; streams at a byte.
namespace bzip2 {
const char kStreamMagic[3] = {'B', 'Z', 'h'};
const size_t kStreamHeader = 4;  // the magic and '1'..'9'
const uint64_t kBlockMagic = 0x314159265359ull;
const uint64_t kEndMagic = 0x177245385090ull;
const unsigned kMagicBits = 48;
const unsigned kCrcBits = 32;
// A block holds at most level x 100000 bytes once run-length coded;
// compressed, it stays within that plus the coding tables (bzip2's own
// bound is about 1.01 x + 600).
const uint32_t kLevelBytes = 100000;
}  // namespace bzip2

}  // namespace layout
}  // namespace source
