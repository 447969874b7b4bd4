// Wraps images of 2048-byte blocks into the stored sector formats of CD
// images (ECMA-130): raw 2352-byte Mode 1 and Mode 2 sectors with sync,
// BCD header, XA subheader and EDC, the 2336-byte form without sync and
// header, and raw sectors followed by subchannel bytes. The EDC is worked
// out here bit by bit, apart from the library's, so that each checks the
// other.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace raw_test {

const uint32_t kUser = 2048;       // user bytes of Mode 1 and Form 1
const uint32_t kForm2User = 2324;  // user bytes of Form 2
const uint32_t kRaw = 2352;

enum class Layout {
  Mode1_2352,       // sync, header, 2048 data, EDC, zeros, (ECC left zero)
  Mode2Form1_2352,  // sync, header, subheader x2, 2048 data, EDC
  Mode2Form1_2336,  // the same without sync and header
  Mode1_2448,       // Mode1_2352 + 96 subchannel bytes
  Mode2Form1_2448,  // Mode2Form1_2352 + 96 subchannel bytes
  Mode1_2368,       // Mode1_2352 + 16 P/Q bytes
};

uint32_t StoredSize(Layout layout);

// The XA subheader of a Form 1 data sector, and the bits that mark the end
// of a record, the end of a file and Form 2 (containers.md 1.2).
const uint8_t kSubmodeData = 0x08;
const uint8_t kSubmodeEor = 0x01;
const uint8_t kSubmodeForm2 = 0x20;
const uint8_t kSubmodeEof = 0x80;

// The EDC (CRC-32 with the ECMA-130 polynomial, taken LSB first) of bytes.
uint32_t Edc(const uint8_t *data, size_t size);

// One raw 2352-byte sector at disc address lba (LBA; the header holds
// lba + 150 as BCD minute, second, frame).
std::vector<uint8_t> Mode1Sector(int32_t lba, const uint8_t *user2048);
std::vector<uint8_t> Form1Sector(int32_t lba, const uint8_t *user2048, uint8_t submode = kSubmodeData,
                                 uint8_t fileNumber = 0);
std::vector<uint8_t> Form2Sector(int32_t lba, const uint8_t *user2324, uint8_t submode = kSubmodeForm2,
                                 uint8_t fileNumber = 1);

// Every 2048-byte block of image, the first at disc address firstLba,
// stored in layout. A trailing partial block is padded with zeros.
// Subchannel bytes are zero.
std::vector<uint8_t> Wrap(const std::vector<uint8_t> &image, Layout layout, int32_t firstLba = 0);

// Stores one raw sector in layout (drops sync and header for 2336, appends
// zero subchannel bytes for 2448 and 2368).
std::vector<uint8_t> Store(const std::vector<uint8_t> &raw2352, Layout layout);

// Where block `index` of a wrapped image starts, and where its 2048 user
// bytes start (Form 1 data for the Mode 2 layouts).
uint64_t SectorOffset(Layout layout, uint64_t index);
uint64_t UserOffset(Layout layout, uint64_t index);

}  // namespace raw_test
