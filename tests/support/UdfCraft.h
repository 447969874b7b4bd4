// Minimal UDF structures for crafted images: one partition, one logical
// volume, File Entries with short allocation descriptors or inline data.
// Sectors and logical blocks are both 2048 bytes.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "SparseImage.h"

namespace udf_craft {

const uint32_t kSector = 2048;
const uint8_t kTypeDir = 4;
const uint8_t kTypeFile = 5;
const uint8_t kCharHidden = 0x01;
const uint8_t kCharDir = 0x02;
const uint8_t kCharParent = 0x08;

struct Extent {
  uint32_t lengthAndType;
  uint32_t block;
};

struct Entry {
  std::string name;
  uint32_t icbBlock;
  uint8_t characteristics = 0;
  uint16_t partitionRef = 0;
  uint32_t icbLength = kSector;
};

// Fills the 16-byte tag at the start of a descriptor: the CRC covers every
// byte after the tag.
void Seal(std::vector<uint8_t> &d, uint16_t id, uint32_t location);

std::vector<uint8_t> FileEntry(uint32_t location, uint8_t fileType, uint64_t size, const std::vector<Extent> &extents);
std::vector<uint8_t> InlineFileEntry(uint32_t location, uint8_t fileType, const std::vector<uint8_t> &data);
// Directory data: the parent entry, then one File Identifier Descriptor per
// entry.
std::vector<uint8_t> DirectoryData(uint32_t location, uint32_t parentBlock, const std::vector<Entry> &entries);

// A volume of a given number of sectors: volume descriptors at sectors 2
// to 4, the partition from sector 8 up to the anchor in the last sector,
// the File Set Descriptor at block 0 naming the root's File Entry at
// block 1.
class UdfVolume {
 public:
  explicit UdfVolume(uint64_t sectors, uint32_t partitionStart = 8);

  SparseImage image;
  uint32_t partitionStart;
  uint32_t partitionLength;  // in sectors, may claim more than the image
  // Where the anchor sends the reader, and how the logical volume names
  // its File Set Descriptor.
  uint32_t sequenceSector = 2;
  uint32_t fileSetLength = kSector;
  uint16_t fileSetPartitionRef = 0;

  uint64_t Offset(uint64_t block) const { return (partitionStart + block) * (uint64_t)kSector; }
  void Put(uint32_t block, const std::vector<uint8_t> &bytes) { image.Put(Offset(block), bytes); }
  // A directory's File Entry at block; its entries inline, or at dataBlock
  // when that is not 0.
  void PutDirectory(uint32_t block, uint32_t parentBlock, const std::vector<Entry> &entries, uint32_t dataBlock = 0);
  // A file's File Entry at block and its bytes from dataBlock on.
  void PutFile(uint32_t block, uint32_t dataBlock, const std::vector<uint8_t> &data);
  // The anchor, the volume descriptors and the File Set Descriptor.
  void Finish(const std::string &label = "CRAFTED");
};

}  // namespace udf_craft
