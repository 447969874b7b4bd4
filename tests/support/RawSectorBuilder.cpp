/*
 * Builds CD sectors in two steps: a full 2352-byte sector is made first, then Store cuts or
 * extends it to the layout. Wrap runs both steps for each 2048-byte block and joins the results.
 * SectorOffset and UserOffset find a block again by arithmetic alone, so they must agree with the
 * sizes and field positions used when building.
 */
#include "support/RawSectorBuilder.h"

#include <algorithm>
#include <cstring>

namespace raw_test {

namespace {

const uint8_t kSync[12] = {0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x00};

// Holds for 0 to 99, one decimal digit per nibble: 59 becomes 0x59.
uint8_t Bcd(unsigned v) { return (uint8_t)(((v / 10) << 4) | (v % 10)); }

void PutHeader(uint8_t *s, int32_t lba, uint8_t mode) {
  std::memcpy(s, kSync, sizeof kSync);
  // There are 75 frames to a second and 4500 to a minute: lba 16 gives 166, stored as 00 02 16.
  const unsigned a = (unsigned)(lba + 150);
  s[12] = Bcd(a / 4500);
  s[13] = Bcd(a / 75 % 60);
  s[14] = Bcd(a % 75);
  s[15] = mode;
}

void PutLe32(uint8_t *p, uint32_t v) {
  for (int i = 0; i < 4; i++)
    p[i] = (uint8_t)(v >> (8 * i));
}

// The four bytes are written twice, at 16 and 20, so user data in Mode 2 starts at 24.
void PutSubheader(uint8_t *s, uint8_t fileNumber, uint8_t submode) {
  const uint8_t sub[4] = {fileNumber, 0, submode, 0};
  std::memcpy(s + 16, sub, 4);
  std::memcpy(s + 20, sub, 4);
}

}  // namespace

uint32_t StoredSize(Layout layout) {
  switch (layout) {
    case Layout::Mode1_2352:
    case Layout::Mode2Form1_2352:
      return kRaw;
    case Layout::Mode2Form1_2336:
      return 2336;
    case Layout::Mode1_2448:
    case Layout::Mode2Form1_2448:
      return kRaw + 96;
    case Layout::Mode1_2368:
      return kRaw + 16;
  }
  return kRaw;
}

// The register starts at 0 and is not inverted at the end, so data of only zeros gives 0.
uint32_t Edc(const uint8_t *data, size_t size) {
  uint32_t crc = 0;
  for (size_t i = 0; i < size; i++) {
    crc ^= data[i];
    for (int b = 0; b < 8; b++)
      crc = (crc >> 1) ^ ((crc & 1) ? 0xD8018001u : 0);
  }
  return crc;
}

std::vector<uint8_t> Mode1Sector(int32_t lba, const uint8_t *user) {
  std::vector<uint8_t> s(kRaw, 0);
  PutHeader(s.data(), lba, 1);
  std::memcpy(s.data() + 16, user, kUser);
  // The sum covers sync, header and user data (16 + 2048 = 0x810 bytes), so it must come after
  // both are in place, and it changes with lba.
  PutLe32(s.data() + 0x810, Edc(s.data(), 0x810));
  return s;
}

std::vector<uint8_t> Form1Sector(int32_t lba, const uint8_t *user, uint8_t submode, uint8_t fileNumber) {
  std::vector<uint8_t> s(kRaw, 0);
  PutHeader(s.data(), lba, 2);
  // The Form 2 bit is cleared whatever the caller passes, so the subheader always matches the
  // 2048-byte form.
  PutSubheader(s.data(), fileNumber, (uint8_t)(submode & ~kSubmodeForm2));
  std::memcpy(s.data() + 24, user, kUser);
  // Starts at the subheader and leaves out the header, so the same data has the same EDC at every
  // address.
  PutLe32(s.data() + 0x818, Edc(s.data() + 16, 0x818 - 16));
  return s;
}

std::vector<uint8_t> Form2Sector(int32_t lba, const uint8_t *user, uint8_t submode, uint8_t fileNumber) {
  std::vector<uint8_t> s(kRaw, 0);
  PutHeader(s.data(), lba, 2);
  PutSubheader(s.data(), fileNumber, (uint8_t)(submode | kSubmodeForm2));
  std::memcpy(s.data() + 24, user, kForm2User);
  // 24 + 2324 is 0x92C, so the EDC fills the last four bytes of the sector.
  PutLe32(s.data() + 0x92C, Edc(s.data() + 16, 0x92C - 16));
  return s;
}

std::vector<uint8_t> Store(const std::vector<uint8_t> &raw, Layout layout) {
  switch (layout) {
    case Layout::Mode2Form1_2336:
      return std::vector<uint8_t>(raw.begin() + 16, raw.end());
    case Layout::Mode1_2448:
    case Layout::Mode2Form1_2448:
    case Layout::Mode1_2368: {
      std::vector<uint8_t> s = raw;
      s.resize(StoredSize(layout), 0);
      return s;
    }
    default:
      return raw;
  }
}

std::vector<uint8_t> Wrap(const std::vector<uint8_t> &image, Layout layout, int32_t firstLba) {
  const size_t blocks = (image.size() + kUser - 1) / kUser;
  const bool mode1 = layout == Layout::Mode1_2352 || layout == Layout::Mode1_2448 || layout == Layout::Mode1_2368;
  std::vector<uint8_t> out;
  out.reserve(blocks * StoredSize(layout));
  std::vector<uint8_t> user(kUser);
  for (size_t i = 0; i < blocks; i++) {
    // Cleared on each turn so that a short last block is not followed by bytes of the one before:
    // 2049 bytes make two blocks, the second with 1 byte and 2047 zeros.
    std::fill(user.begin(), user.end(), 0);
    const size_t n = std::min<size_t>(kUser, image.size() - i * kUser);
    std::memcpy(user.data(), image.data() + i * kUser, n);
    const int32_t lba = firstLba + (int32_t)i;
    const std::vector<uint8_t> raw = mode1 ? Mode1Sector(lba, user.data()) : Form1Sector(lba, user.data());
    const std::vector<uint8_t> stored = Store(raw, layout);
    out.insert(out.end(), stored.begin(), stored.end());
  }
  return out;
}

uint64_t SectorOffset(Layout layout, uint64_t index) { return index * StoredSize(layout); }

uint64_t UserOffset(Layout layout, uint64_t index) {
  switch (layout) {
    case Layout::Mode1_2352:
    case Layout::Mode1_2448:
    case Layout::Mode1_2368:
      return SectorOffset(layout, index) + 16;
    case Layout::Mode2Form1_2336:
      // Without sync and header only the 8 subheader bytes precede the data: index 2 gives 2 *
      // 2336 + 8 = 4680.
      return SectorOffset(layout, index) + 8;
    default:
      return SectorOffset(layout, index) + 24;
  }
}

}  // namespace raw_test
