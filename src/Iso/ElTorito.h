// The whole El Torito boot catalog: validation entry, initial/default entry
// and every section with its entries, each with the size of the boot image
// it loads. Pure: the image is read only through the caller's callback.
#pragma once

#include <string>
#include <vector>

#include "../common/ResultCodes.h"
#include "../common/ReadFailure.h"
#include "ImageBytes.h"

namespace NArchive {
namespace NIso {

struct CBootCatalogEntry {
  int Section = -1;        // -1 for the initial/default entry, else 0, 1, ... by section header
  Byte Platform = 0;       // 0 x86 BIOS, 1 PowerPC, 2 Mac, 0xEF UEFI: the validation entry's for
                           // the default entry, the section header's for the rest
  bool Bootable = false;   // boot indicator 0x88 (0x00: not bootable)
  Byte MediaType = 0;      // as recorded
  Byte Emulation = 0;      // its low nibble: 0 none, 1 1.2 MB, 2 1.44 MB, 3 2.88 MB floppy, 4 hard disk
  UInt16 LoadSegment = 0;
  Byte SystemType = 0;
  UInt16 SectorCount = 0;  // 512-byte sectors, as recorded
  UInt32 LoadRba = 0;      // 2048-byte block where the boot image starts
  Byte SelectionCriteria = 0;  // section entries: the criteria type

  // The boot image's size in bytes, never past the image's end (0 when it
  // starts beyond it). Floppy emulations have their fixed sizes; where the
  // sector count says less than the image holds, a FAT boot sector at the
  // load block gives its file system's size (UEFI entries often record 0
  // or 1 sectors) and, for hard-disk emulation, the MBR there gives the end
  // of its first used partition; else the sector count.
  // Under CCatalogRules::kSectorCount the floppy sizes go by the whole media
  // type byte, nothing is read, and the size is cut at the image's end only
  // where the boot image starts inside it.
  UInt64 ImageSize = 0;
  enum CSizeSource { kSectorCount, kFloppy, kFatBootSector, kPartitionTable };
  CSizeSource SizeFrom = kSectorCount;
};

struct CBootCatalog {
  Byte Platform = 0;    // of the validation entry
  std::string Id;       // the validation entry's ID string, trailing NULs and spaces cut
  std::vector<CBootCatalogEntry> Entries;  // the default entry first, then sections in order
};

// How strictly a catalog is read. The defaults are the view's; Exports()
// gives the rules the exports have always kept, which stay as they are.
struct CCatalogRules {
  // The validation entry's words sum to zero.
  bool Checksum = true;
  // Section headers and their entries follow the initial entry.
  bool Sections = true;
  // A header ID or an initial entry's boot indicator that is not El
  // Torito's leaves the catalog without entries instead of malformed.
  bool UnknownIsEmpty = false;
  // The validation entry's reserved word, the initial entry's unused byte
  // and its first selection-criteria byte must be zero.
  bool ZeroFields = false;
  enum CSizeRule { kProbe, kSectorCount } Size = kProbe;

  static CCatalogRules Exports() {
    CCatalogRules r;
    r.Checksum = false;
    r.Sections = false;
    r.UnknownIsEmpty = true;
    r.ZeroFields = true;
    r.Size = kSectorCount;
    return r;
  }
};

// The size by CCatalogRules::kSectorCount, for an image of imageSize bytes.
UInt64 SectorCountImageSize(Byte mediaType, UInt16 sectorCount, UInt32 loadRba, UInt64 imageSize);

// Reads the catalog that starts at catalogBlock (from the boot record
// descriptor's first four System Use bytes). Fails with Truncated when it
// lies past imageSize, ReadError when the callback fails, BadBootCatalog
// when the validation entry's header, key bytes or checksum are wrong, an
// entry's boot indicator is neither 0x88 nor 0x00, or the sections run on
// past kMaxCatalogBlocks (each as the rules have it). The catalog ends
// after the last section header's entries, or where a section header is
// expected and none stands.
FailReason ReadBootCatalog(UInt32 catalogBlock, const CReadImageBytes &read, UInt64 imageSize, CBootCatalog &out,
                           const CCatalogRules &rules = CCatalogRules());

}  // namespace NIso
}  // namespace NArchive
