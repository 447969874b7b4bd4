/*
 * Reads an El Torito boot catalog into a list of boot entries and works out how many bytes each
 * boot image spans. ReadBootCatalog walks the catalog in order through CCatalogCursor: validation
 * entry, default entry, then sections if the rules ask for them. Each accepted entry is decoded by
 * DecodeEntry and sized by SizeImage before it is stored. The rules decide how strict the checks
 * are and whether sizing may look into the boot image itself. A failure partway returns its reason
 * but leaves the entries stored so far in the output.
 */
#include "ElTorito.h"

#include "../common/ByteOrder.h"
#include "ElToritoLayout.h"
#include "IsoLayout.h"

namespace NArchive {
namespace NIso {

using namespace NElTorito;

namespace {

const UInt32 kBlockSize = NLayout::kBlockSize;
const unsigned kEntriesPerBlock = kBlockSize / kEntrySize;

// The catalog's entries, one block read at a time, never past the cap or
// the image's end.
class CCatalogCursor {
 public:
  CCatalogCursor(UInt32 firstBlock, const CReadImageBytes &read, UInt64 imageSize)
      : first_(firstBlock), read_(read), imageSize_(imageSize) {}

  // The pointer handed out aims into block_, so it holds only until a later call loads the next
  // block; callers copy what they need first. With 2048-byte blocks and 32-byte entries, calls 1
  // to 64 share one read and call 65 makes the second. The index moves only on success.
  FailReason Next(const Byte *&entry) {
    const unsigned inBlock = index_ % kEntriesPerBlock;
    if (inBlock == 0) {
      const UInt32 blocks = index_ / kEntriesPerBlock;
      // This cap also bounds the section loops in ReadBootCatalog, whose entry counts come from
      // the image.
      if (blocks >= kMaxCatalogBlocks)
        return FailReason::BadBootCatalog;
      const UInt64 block = (UInt64)first_ + blocks;
      if ((block + 1) * kBlockSize > imageSize_)
        return FailReason::Truncated;
      if (!read_((UInt32)block, 0, kBlockSize, block_))
        return FailReason::ReadError;
    }
    entry = block_ + inBlock * kEntrySize;
    index_++;
    return FailReason::None;
  }

 private:
  const UInt32 first_;
  // Held by reference, so the callable must outlive the cursor.
  const CReadImageBytes &read_;
  const UInt64 imageSize_;
  unsigned index_ = 0;
  Byte block_[kBlockSize];
};

// Zero is refused explicitly, because the bit test alone would accept it.
bool IsPowerOfTwo(unsigned v) { return v != 0 && (v & (v - 1)) == 0; }

// The size of the FAT file system whose boot sector this is; 0 when it is
// not one.
UInt64 FatSize(const Byte *s) {
  const unsigned bytesPerSector = GetLe16(s + kFatBytesPerSector);
  if ((s[kFatJump] != kFatJumpShort && s[kFatJump] != kFatJumpNear) || s[kBootSignature] != kKeyByte55 ||
      s[kBootSignature + 1] != kKeyByteAA || bytesPerSector < 512 || bytesPerSector > 4096 ||
      !IsPowerOfTwo(bytesPerSector) || !IsPowerOfTwo(s[kFatSectorsPerCluster]) ||
      GetLe16(s + kFatReservedSectors) == 0 || s[kFatNumberOfFats] == 0 || s[kFatMedia] < kFatMinMedia)
    return 0;
  const UInt32 total16 = GetLe16(s + kFatTotalSectors16);
  // The 32-bit total counts only when the 16-bit one is zero. For example, 2880 sectors of 512
  // bytes give 1,474,560.
  return (UInt64)(total16 != 0 ? total16 : GetLe32(s + kFatTotalSectors32)) * bytesPerSector;
}

// The end of the first used partition of the MBR this is; 0 when none.
UInt64 PartitionEnd(const Byte *s) {
  if (s[kBootSignature] != kKeyByte55 || s[kBootSignature + 1] != kKeyByteAA)
    return 0;
  for (unsigned i = 0; i < kMbrEntries; i++) {
    const Byte *p = s + kMbrPartitionTable + i * kMbrEntrySize;
    const UInt32 sectors = GetLe32(p + kMbrSectors);
    // Unused slots are skipped. A partition starting at sector 63 with 1000 sectors ends at 1063 *
    // 512 = 544,256 bytes; the sum is taken in 64 bits so that it cannot wrap.
    if (p[kMbrType] != 0 && sectors != 0)
      return ((UInt64)GetLe32(p + kMbrStartLba) + sectors) * kVirtualSectorSize;
  }
  return 0;
}

void SizeBySectorCount(CBootCatalogEntry &e, UInt64 imageSize) {
  // Compares the whole media byte, as SectorCountImageSize does, so that SizeFrom agrees with the
  // size computed there. A floppy type with bits set outside the emulation mask goes by sector
  // count in both.
  const bool floppy = e.MediaType >= kEmulation12Floppy && e.MediaType <= kEmulation288Floppy;
  e.SizeFrom = floppy ? CBootCatalogEntry::kFloppy : CBootCatalogEntry::kSectorCount;
  e.ImageSize = SectorCountImageSize(e.MediaType, e.SectorCount, e.LoadRba, imageSize);
}

FailReason SizeImage(CBootCatalogEntry &e, const CReadImageBytes &read, UInt64 imageSize,
                     CCatalogRules::CSizeRule rule) {
  if (rule == CCatalogRules::kSectorCount) {
    SizeBySectorCount(e, imageSize);
    return FailReason::None;
  }
  const UInt64 start = (UInt64)e.LoadRba * kBlockSize;
  UInt64 size = (UInt64)e.SectorCount * kVirtualSectorSize;
  e.SizeFrom = CBootCatalogEntry::kSectorCount;
  switch (e.Emulation) {
    case kEmulation12Floppy: size = kFloppy12Size; e.SizeFrom = CBootCatalogEntry::kFloppy; break;
    case kEmulation144Floppy: size = kFloppy144Size; e.SizeFrom = CBootCatalogEntry::kFloppy; break;
    case kEmulation288Floppy: size = kFloppy288Size; e.SizeFrom = CBootCatalogEntry::kFloppy; break;
    case kEmulationNone:
    case kEmulationHardDisk: {
      // The first sector says more only when it lies inside the image.
      Byte sector[kBootSectorSize];
      // The first test keeps the subtraction from wrapping. When the sector does not fit, the size
      // from the sector count stands.
      if (start > imageSize || imageSize - start < kBootSectorSize)
        break;
      if (!read(e.LoadRba, 0, kBootSectorSize, sector))
        return FailReason::ReadError;
      const bool disk = e.Emulation == kEmulationHardDisk;
      const UInt64 better = disk ? PartitionEnd(sector) : FatSize(sector);
      // The boot sector can only enlarge the size. A sector count of 4 gives 2048 bytes, and a FAT
      // volume of 1,474,560 bytes replaces it; a smaller or unrecognised one (0) changes nothing.
      if (better > size) {
        size = better;
        e.SizeFrom = disk ? CBootCatalogEntry::kPartitionTable : CBootCatalogEntry::kFatBootSector;
      }
      break;
    }
    default: break;
  }
  // Cut to the image's end, and 0 for a start at or past it, unlike SectorCountImageSize, which
  // keeps the full size there.
  e.ImageSize = start >= imageSize ? 0 : (size < imageSize - start ? size : imageSize - start);
  return FailReason::None;
}

// An initial/default or section entry; false when its boot indicator is
// neither of the two defined.
bool DecodeEntry(const Byte *p, CBootCatalogEntry &e) {
  // Checked before anything is written, so a refused entry leaves e untouched. Platform, section
  // and selection criteria are left to the caller.
  if (p[kEntBootIndicator] != kBootable && p[kEntBootIndicator] != kNotBootable)
    return false;
  e.Bootable = p[kEntBootIndicator] == kBootable;
  e.MediaType = p[kEntMediaType];
  e.Emulation = p[kEntMediaType] & kMediaEmulationMask;
  e.LoadSegment = GetLe16(p + kEntLoadSegment);
  e.SystemType = p[kEntSystemType];
  e.SectorCount = GetLe16(p + kEntSectorCount);
  e.LoadRba = GetLe32(p + kEntLoadRba);
  return true;
}

// Strips trailing NULs and spaces only; an ID made wholly of padding becomes an empty string.
std::string TrimmedId(const Byte *p, unsigned size) {
  while (size > 0 && (p[size - 1] == 0 || p[size - 1] == ' '))
    size--;
  return std::string((const char *)p, size);
}

}  // namespace

// The exports' rule: nothing read, and nothing cut for an image that
// starts past the end.
UInt64 SectorCountImageSize(Byte mediaType, UInt16 sectorCount, UInt32 loadRba, UInt64 imageSize) {
  UInt64 size;
  switch (mediaType) {
    case kEmulation12Floppy: size = kFloppy12Size; break;
    case kEmulation144Floppy: size = kFloppy144Size; break;
    case kEmulation288Floppy: size = kFloppy288Size; break;
    default: size = (UInt64)sectorCount * kVirtualSectorSize; break;
  }
  const UInt64 start = (UInt64)loadRba * kBlockSize;
  // With an image of 1,000,000 bytes and a load block of 488, the start is 999,424, so a 2048-byte
  // size is cut to 576.
  if (start < imageSize && imageSize - start < size)
    size = imageSize - start;
  return size;
}

FailReason ReadBootCatalog(UInt32 catalogBlock, const CReadImageBytes &read, UInt64 imageSize, CBootCatalog &out,
                           const CCatalogRules &rules) {
  out = CBootCatalog();
  CCatalogCursor cursor(catalogBlock, read, imageSize);
  const Byte *p = nullptr;
  FailReason r = cursor.Next(p);
  if (r != FailReason::None)
    return r;
  // Comes before the checksum and key checks, so under this rule a foreign block counts as an
  // empty catalog rather than a bad one.
  if (rules.UnknownIsEmpty && p[kValHeaderId] != kValHeaderIdValue)
    return FailReason::None;
  // The entry's 16-bit little-endian words must add up to zero modulo 65536.
  UInt16 sum = 0;
  for (unsigned i = 0; i < kEntrySize; i += 2)
    sum = (UInt16)(sum + GetLe16(p + i));
  if (p[kValHeaderId] != kValHeaderIdValue || p[kValKey55] != kKeyByte55 || p[kValKeyAA] != kKeyByteAA ||
      (rules.Checksum && sum != 0) || (rules.ZeroFields && GetLe16(p + kValReserved) != 0))
    return FailReason::BadBootCatalog;
  out.Platform = p[kValPlatformId];
  out.Id = TrimmedId(p + kValIdString, kValIdStringSize);

  CBootCatalogEntry entry;
  if ((r = cursor.Next(p)) != FailReason::None)
    return r;
  // With UnknownIsEmpty this succeeds with no entries, though the platform and ID are already
  // filled in.
  if (!DecodeEntry(p, entry))
    return rules.UnknownIsEmpty ? FailReason::None : FailReason::BadBootCatalog;
  if (rules.ZeroFields && (p[kEntUnused] != 0 || p[kEntSelectionCriteria] != 0))
    return FailReason::BadBootCatalog;
  entry.Platform = out.Platform;
  if ((r = SizeImage(entry, read, imageSize, rules.Size)) != FailReason::None)
    return r;
  out.Entries.push_back(entry);
  if (!rules.Sections)
    return FailReason::None;

  bool last = false;
  for (int section = 0; !last; section++) {
    if ((r = cursor.Next(p)) != FailReason::None)
      return r;
    // Anything but a section header ends the catalog without an error, even if no header was
    // marked as the last.
    if (p[kSecHeaderIndicator] != kSectionHeaderMore && p[kSecHeaderIndicator] != kSectionHeaderLast)
      break;
    last = p[kSecHeaderIndicator] == kSectionHeaderLast;
    // Platform and count are copied now because the next cursor call moves p and may overwrite the
    // block.
    const Byte platform = p[kSecPlatformId];
    const unsigned count = GetLe16(p + kSecEntryCount);
    // n advances only for real entries, so a count of 2 with one extension between them takes
    // three cursor calls.
    for (unsigned n = 0; n < count;) {
      if ((r = cursor.Next(p)) != FailReason::None)
        return r;
      // Extensions carry selection criteria only.
      if (p[kExtIndicator] == kExtensionIndicator)
        continue;
      CBootCatalogEntry e;
      if (!DecodeEntry(p, e))
        return FailReason::BadBootCatalog;
      e.Section = section;
      e.Platform = platform;
      e.SelectionCriteria = p[kEntSelectionCriteria];
      if ((r = SizeImage(e, read, imageSize, rules.Size)) != FailReason::None)
        return r;
      out.Entries.push_back(e);
      n++;
    }
  }
  return FailReason::None;
}

}  // namespace NIso
}  // namespace NArchive
