/*
 * Builds images whose tree has moved behind a partition map. Each builder lays the tree out at the
 * start of the partition, adds the mapping structures, has the volume produce the bytes, then
 * edits those bytes so that the tree sits elsewhere and its first home is zeroed. A reader that
 * ignores the mapping therefore finds zeros there. The move comes after Build, so that block 0
 * with the File Set Descriptor travels along with the tree.
 */
#include "UdfMappedImages.h"

#include <algorithm>
#include <stdexcept>

#include "Udf/UdfLayout.h"

namespace udf_image {

using namespace NArchive::NUdf::NLayout;

namespace {

const uint8_t kTypeMetadata = 250, kTypeMetadataMirror = 251, kTypeVat = 248;

// The tree laid out in blocks 0 to the returned count of the partition,
// its ICBs naming partition reference ref.
uint32_t LayOut(Volume &v, const Node &root, uint16_t ref) {
  // Set before AddTree, because the directory entries take their partition reference from the
  // volume as they are made.
  v.icbPartitionRef = ref;
  v.fileSet.rootPartitionRef = ref;
  v.logicalVolumes[0].fileSetPartitionRef = ref;
  v.fileSet.rootBlock = AddTree(v, root);
  // Asking for zero blocks claims nothing and gives the next free block, which equals the count
  // used so far, block 0 included.
  return v.AllocBlocks(0);
}

// Copies the partition's blocks [0, count) to block to, for each target.
void MoveBlocks(Bytes &image, const Volume &v, uint32_t count, const std::vector<uint32_t> &targets) {
  const size_t base = (size_t)v.partitionStart * v.sectorSize, bytes = (size_t)count * v.BlockSize();
  for (const uint32_t to : targets)
    std::copy(image.begin() + (long)base, image.begin() + (long)(base + bytes),
              image.begin() + (long)(base + (size_t)to * v.BlockSize()));
  // Zeroed only after the last copy, since every target is filled from here. Targets must lie past
  // these blocks and already inside the image, as nothing here grows it.
  std::fill(image.begin() + (long)base, image.begin() + (long)(base + bytes), 0);
}

}  // namespace

Bytes MetadataImage(const Node &root, MetadataFault fault) {
  Volume v;
  const uint32_t n = LayOut(v, root, 1);
  const uint32_t file = v.AllocBlocks(1), mirror = v.AllocBlocks(1);
  // With n = 5 the two entries take blocks 5 and 6, the main copy 7 to 11 and the mirror copy 12
  // to 16.
  const uint32_t mainCopy = v.AllocBlocks(n), mirrorCopy = v.AllocBlocks(n);
  // The metadata map stands at index 1 to match the reference given to LayOut.
  v.logicalVolumes[0].maps = {MapFields(), MetadataMap(file, mirror)};
  FileEntry meta;
  meta.fileType = kTypeMetadata;
  meta.size = (uint64_t)n * v.BlockSize();
  meta.extents = {Extent{n * v.BlockSize(), mainCopy}};
  if (fault == MetadataFault::MainEntry || fault == MetadataFault::BothEntries)
    meta.fault = TagFault::Crc;
  v.PutBlocks(file, MakeFileEntry(meta, v.BlockSize(), file));
  meta.fileType = kTypeMetadataMirror;
  meta.extents = {Extent{n * v.BlockSize(), mirrorCopy}};
  // Assigned in both cases because meta is reused: a MainEntry fault would otherwise carry over to
  // the mirror.
  meta.fault = fault == MetadataFault::BothEntries ? TagFault::Crc : TagFault::None;
  v.PutBlocks(mirror, MakeFileEntry(meta, v.BlockSize(), mirror));
  Bytes image = v.Build();
  MoveBlocks(image, v, n, {mainCopy, mirrorCopy});
  if (fault == MetadataFault::MainCopyRoot) {
    // Damages just the root's File Entry in the main copy, so both metadata entries stay valid and
    // the mirror's copy of the root is intact.
    const size_t at = ((size_t)v.partitionStart + mainCopy + v.fileSet.rootBlock) * v.BlockSize();
    std::fill(image.begin() + (long)at, image.begin() + (long)(at + v.BlockSize()), 0xEE);
  }
  return image;
}

Bytes SparableImage(const Node &root, SparingFault fault) {
  const uint16_t packet = 32;
  const uint32_t tables[] = {40, 48};
  Volume v;
  v.logicalVolumes[0].maps = {SparableMap(packet, 2048, {tables[0], tables[1]})};
  const uint32_t n = LayOut(v, root, 0);
  if (n > packet)
    throw std::length_error("tree larger than one packet");
  Bytes image = v.Build();
  // The packet moves in front of the anchor.
  const size_t anchorAt = image.size() - v.sectorSize;
  // An absolute sector, unlike the original packet address, which counts from the partition start.
  // If the anchor is in sector 69, the packet takes 69 to 100 and the anchor ends up in 101.
  const uint32_t spare = (uint32_t)(anchorAt / v.sectorSize);
  const size_t base = (size_t)v.partitionStart * v.sectorSize;
  // The packet runs past the partition's content up to the anchor.
  const size_t packetEnd = std::min(base + (size_t)packet * v.sectorSize, anchorAt);
  Bytes moved(image.begin() + (long)base, image.begin() + (long)packetEnd);
  moved.resize((size_t)packet * v.sectorSize, 0);
  std::fill(image.begin() + (long)base, image.begin() + (long)(base + (size_t)n * v.sectorSize), 0);
  // Inserting here shifts nothing but the anchor, so the table sectors 40 and 48 keep their
  // places.
  image.insert(image.begin() + (long)anchorAt, moved.begin(), moved.end());
  for (unsigned t = 0; t < 2; t++) {
    Bytes table(2048, 0);
    const char id[] = "*UDF Sparing Table";
    std::copy(id, id + sizeof id - 1, table.begin() + kStIdentifier + kRegIdIdentifier);
    Put16(table, kStMapLength, 2);
    // With FirstTableOutside the second table still gives the real spare packet. The tag is sealed
    // either way, so the bad address is the sole fault.
    const bool outside = fault == SparingFault::BothTablesOutside || (fault == SparingFault::FirstTableOutside && t == 0);
    Put32(table, kStMap + kStEntryOriginal, 0);
    Put32(table, kStMap + kStEntryMapped, outside ? 0x7FFFFFF0u : spare);
    // A free entry, as a medium keeps for packets that go bad later.
    Put32(table, kStMap + kStEntrySize + kStEntryOriginal, 0xFFFFFFFF);
    Put32(table, kStMap + kStEntrySize + kStEntryMapped, spare + packet);
    // Sealed last, over the bytes from the tag's end to the end of the second entry; a later
    // change to them would break the CRC.
    SealTag(table, kIdSparingTable, tables[t], TagFault::None, kStMap + 2 * kStEntrySize - kTagSize);
    std::copy(table.begin(), table.end(), image.begin() + (long)((size_t)tables[t] * v.sectorSize));
  }
  return image;
}

Bytes VatImage(const Node &root, VatFault fault) {
  Volume v;
  const uint32_t n = LayOut(v, root, 1);
  const uint32_t copy = v.AllocBlocks(n);
  // Allocated last so that it follows the copy: with n = 5 the copy takes blocks 5 to 9 and this
  // is block 10.
  const uint32_t vatBlock = v.AllocBlocks(1);
  v.logicalVolumes[0].maps = {MapFields(), VirtualMap(0)};
  Bytes table;
  if (fault != VatFault::Layout150) {
    table.assign(kVatMinHeader, 0);
    Put16(table, kVatHeaderLength, kVatMinHeader);
  }
  for (uint32_t i = 0; i < n; i++) {
    const size_t at = table.size();
    table.resize(at + kVatEntrySize);
    Put32(table, at, copy + i);
  }
  FileEntry vat;
  vat.fileType = fault == VatFault::Layout150 ? 0 : kTypeVat;
  vat.extended = fault != VatFault::Layout150;
  if (fault == VatFault::Layout150) {
    // This layout has no header; the identifier comes in a trailer after the entries.
    Bytes trailer(36, 0);
    const char id[] = "*UDF Virtual Alloc Tbl";
    std::copy(id, id + sizeof id - 1, trailer.begin() + kRegIdIdentifier);
    table.insert(table.end(), trailer.begin(), trailer.end());
  }
  if (fault == VatFault::LargerThanImage) {
    vat.alloc = Alloc::Short;
    // 512 MiB, far more than the image holds, yet below the 30 bits an extent length has.
    vat.size = 1u << 29;
    vat.extents = {Extent{1u << 29, copy}};
  } else {
    vat.alloc = Alloc::Inline;
    vat.size = table.size();
    vat.inlineData = table;
  }
  if (fault != VatFault::Missing)
    v.PutBlocks(vatBlock, MakeFileEntry(vat, v.BlockSize(), vatBlock));
  Bytes image = v.Build();
  MoveBlocks(image, v, n, {copy});
  return image;
}

}  // namespace udf_image
