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
  UInt64 ImageSize = 0;
  enum CSizeSource { kSectorCount, kFloppy, kFatBootSector, kPartitionTable };
  CSizeSource SizeFrom = kSectorCount;
};

struct CBootCatalog {
  Byte Platform = 0;    // of the validation entry
  std::string Id;       // the validation entry's ID string, trailing NULs and spaces cut
  std::vector<CBootCatalogEntry> Entries;  // the default entry first, then sections in order
};

// Reads the catalog that starts at catalogBlock (from the boot record
// descriptor's first four System Use bytes). Fails with Truncated when it
// lies past imageSize, ReadError when the callback fails, BadBootCatalog
// when the validation entry's header, key bytes or checksum are wrong, an
// entry's boot indicator is neither 0x88 nor 0x00, or the sections run on
// past kMaxCatalogBlocks. The catalog ends after the last section header's
// entries, or where a section header is expected and none stands.
FailReason ReadBootCatalog(UInt32 catalogBlock, const CReadImageBytes &read, UInt64 imageSize, CBootCatalog &out);

}  // namespace NIso
}  // namespace NArchive
