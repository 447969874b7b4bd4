#include "SectorDecode.h"

#include <cstring>

#include "../common/ByteOrder.h"
#include "SectorEdc.h"
#include "SectorLayout.h"

namespace source {

using namespace sector;

namespace {

unsigned FromBcd(uint8_t b) { return (b >> 4) * 10 + (b & 0x0F); }

bool EdcHolds(const uint8_t *sector, unsigned from, unsigned at) {
  return SectorEdc(sector + from, at - from) == GetLe32(sector + at);
}

// Mode 2 data from its subheader on: s points at the subheader, raw tells
// whether sync and header precede it (their EDC never covers them).
SectorData DecodeXa(const uint8_t *sub, uint32_t base, bool verify) {
  SectorData d;
  d.user = base + (kMode2User - kSubheader);
  d.form2 = (sub[kSubheaderSubmode] & kSubmodeForm2) != 0;
  d.size = d.form2 ? kForm2UserSize : kUserSize;
  // The EDC offsets count from the start of a raw sector.
  const uint8_t *raw = sub - kSubheader;
  if (!verify)
    return d;
  if (d.form2) {
    const uint32_t stored = GetLe32(raw + kForm2Edc);
    if (stored != 0 && !EdcHolds(raw, kSubheader, kForm2Edc))
      d.damage = SectorDamage::Edc;
  } else if (!EdcHolds(raw, kSubheader, kForm1Edc)) {
    d.damage = SectorDamage::Edc;
  }
  return d;
}

}  // namespace

int32_t HeaderLba(const uint8_t *s) {
  const unsigned a = (FromBcd(s[kHeaderMinute]) * kSecondsPerMinute + FromBcd(s[kHeaderSecond])) * kFramesPerSecond +
                     FromBcd(s[kHeaderFrame]);
  return (int32_t)a - kMsfOffset;
}

const char *SectorDamageText(SectorDamage damage) {
  switch (damage) {
    case SectorDamage::None:
      return "no damage";
    case SectorDamage::Sync:
      return "bad sync";
    case SectorDamage::Address:
      return "wrong header address";
    case SectorDamage::Edc:
      return "bad EDC";
  }
  return "damaged";
}

uint32_t FormatSize(SectorFormat format) {
  switch (format) {
    case SectorFormat::Cooked2048:
      return kUserSize;
    case SectorFormat::Raw2352:
    case SectorFormat::Audio2352:
      return kRawSize;
    case SectorFormat::Mode2_2336:
      return kMode2Size;
    case SectorFormat::Form2_2324:
      return kForm2UserSize;
  }
  return kUserSize;
}

SectorData DecodeSector(const uint8_t *s, SectorFormat format, TrackKind kind, int32_t lba, bool verify) {
  SectorData d;
  switch (format) {
    case SectorFormat::Cooked2048:
      d.size = kUserSize;
      return d;
    case SectorFormat::Form2_2324:
      d.size = kForm2UserSize;
      d.form2 = true;
      return d;
    case SectorFormat::Audio2352:
      return d;
    case SectorFormat::Mode2_2336:
      // Without sync and header only the EDC can be checked.
      if (kind == TrackKind::Mode2Form2) {
        d.user = kMode2User - kAfterHeader;
        d.size = kForm2UserSize;
        d.form2 = true;
        return d;
      }
      return DecodeXa(s, 0, verify);
    case SectorFormat::Raw2352:
      break;
  }
  const bool synced = std::memcmp(s + kSync, kSyncPattern, kSyncSize) == 0;
  // A sector whose sync is gone is read as its track says.
  uint8_t mode = s[kHeaderMode];
  if (!synced)
    mode = kind == TrackKind::Mode1 ? 1 : 2;
  if (mode == 2) {
    d = DecodeXa(s + kSubheader, kSubheader, verify);
  } else {
    // Mode 1, and anything else read as Mode 1 (mode 0 holds zeros).
    d.user = kMode1User;
    d.size = kUserSize;
    if (verify && mode == 1 && !EdcHolds(s, 0, kMode1Edc))
      d.damage = SectorDamage::Edc;
  }
  if (!synced)
    d.damage = SectorDamage::Sync;
  else if (HeaderLba(s) != lba)
    d.damage = SectorDamage::Address;
  return d;
}

}  // namespace source
