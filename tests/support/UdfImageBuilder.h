// Builds small UDF images in memory, for tests and fuzzing seeds: tags with
// right checksums and CRCs (or a chosen fault), the anchor, the volume
// descriptor sequence, the File Set Descriptor, File Entries with short,
// long or inline allocation, and directories of File Identifier
// Descriptors with their padding.
//
//   udf_image::Volume v;
//   udf_image::Node root = udf_image::Dir(u"", {udf_image::File(u"a.txt", "hello")});
//   v.fileSet.rootBlock = udf_image::AddTree(v, root);
//   std::vector<uint8_t> image = v.Build();
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace udf_image {

typedef std::vector<uint8_t> Bytes;

enum class TagFault { None, Checksum, Reserved, Crc, CrcLengthPastEnd };

// Writes the 16-byte tag at the start of d; the CRC covers crcLength bytes
// after the tag (by default all of d after it).
void SealTag(Bytes &d, uint16_t id, uint32_t location, TagFault fault = TagFault::None, long crcLength = -1);

void Put16(Bytes &d, size_t at, uint16_t v);
void Put32(Bytes &d, size_t at, uint32_t v);
void Put64(Bytes &d, size_t at, uint64_t v);
void PutLongAd(Bytes &d, size_t at, uint32_t lengthAndType, uint32_t block, uint16_t partitionRef);

struct Timestamp {
  uint16_t year = 2021, typeAndZone = 0x1000;
  uint8_t month = 3, day = 4, hour = 5, minute = 6, second = 7, centiseconds = 0;
};
void PutTimestamp(Bytes &d, size_t at, const Timestamp &t);

// d-characters: compression id 8 when every unit fits in a byte, else 16.
Bytes DChars(const std::u16string &name);
// A d-string field of fieldSize bytes, its used length in the last byte.
Bytes DString(const std::u16string &name, size_t fieldSize);

// Extent types.
const uint32_t kRecorded = 0, kNotRecorded = 1, kNotAllocated = 2, kNextExtent = 3;

struct Extent {
  uint32_t length;
  uint32_t block;
  uint16_t partitionRef = 0;  // long_ad only
  uint32_t type = kRecorded;
};

enum class Alloc { Short, Long, Extended, Inline };

const uint8_t kTypeDir = 4, kTypeFile = 5;
const uint8_t kCharHidden = 0x01, kCharDir = 0x02, kCharDeleted = 0x04, kCharParent = 0x08;

struct FileEntry {
  uint8_t fileType = kTypeFile;
  Alloc alloc = Alloc::Short;
  uint64_t size = 0;  // information length
  std::vector<Extent> extents;  // Short and Long
  Bytes inlineData;  // Inline
  Timestamp modified, accessed;
  uint32_t eaLength = 0;
  long adLength = -1;  // L_AD as written; by default what the descriptors take
  uint64_t blocksRecorded = 0;
  uint32_t uid = 0xFFFFFFFF, gid = 0xFFFFFFFF;
  uint32_t permissions = 0;
  uint16_t linkCount = 1;
  Timestamp attributed;
  uint16_t tagId = 261;
  TagFault fault = TagFault::None;
  // An Extended File Entry: tag 266 and its own field positions.
  bool extended = false;
  // Written where the extended attributes go; eaLength is then their size.
  Bytes extendedAttributes;
};
// An extended attribute space holding a Device Specification attribute.
Bytes DeviceAttributes(uint32_t major, uint32_t minor);
Bytes MakeFileEntry(const FileEntry &e, uint32_t blockSize, uint32_t location);
// An Allocation Extent Descriptor of blockSize bytes holding these
// descriptors (an extent of type kNextExtent continues the chain).
Bytes MakeAllocationExtent(const std::vector<Extent> &extents, Alloc alloc, uint32_t blockSize, uint32_t location);

struct Fid {
  Bytes identifier;  // raw d-characters
  uint8_t characteristics = 0;
  uint32_t icbBlock = 0;
  uint32_t icbLength = 2048;
  uint16_t icbPartition = 0;
  uint16_t impUseLength = 0;
  uint8_t paddingByte = 0;  // anything but 0 is bad padding
  TagFault fault = TagFault::None;
  long crcLength = -1;  // by default the whole descriptor after its tag
};
Bytes MakeFid(const Fid &f);

struct PartitionFields {
  uint16_t number = 0;
  long long start = -1;  // sector; by default where the content lies
  long long length = -1;  // sectors; by default the content's size
};

struct MapFields {
  uint8_t type = 1;
  uint8_t length = 6;
  uint16_t partitionNumber = 0;
  // Type 2 (64 bytes): the regid naming the kind, and bytes 40 to 63.
  std::string kind;
  Bytes fields;
};
MapFields VirtualMap(uint16_t partitionNumber = 0);
MapFields SparableMap(uint16_t packetLength, uint32_t tableSize, const std::vector<uint32_t> &tableSectors);
MapFields MetadataMap(uint32_t fileBlock, uint32_t mirrorBlock);

struct LogicalVolumeFields {
  std::u16string name = u"UDFTEST";
  uint32_t blockSize = 2048;
  uint32_t fileSetLength = 0;  // 0: one block
  uint32_t fileSetBlock = 0;
  uint16_t fileSetPartitionRef = 0;
  std::vector<MapFields> maps = {MapFields()};
  long long numMaps = -1;  // as written; by default maps.size()
  uint16_t udfRevision = 0;  // the OSTA domain with this suffix; 0 for none
};

// A Primary Volume Descriptor, first in the sequence.
struct PrimaryVolumeFields {
  std::u16string volumeId = u"PRIMARY";
  std::u16string volumeSet = u"0123456789ABCDEFSET";
  std::string application = "*BUILDER";
  Timestamp recorded;
};

struct FileSetFields {
  uint32_t rootBlock = 1;
  uint32_t rootLength = 0;  // 0: one block
  uint16_t rootPartitionRef = 0;
  uint16_t tagId = 256;
  Timestamp recorded;
  TagFault fault = TagFault::None;
};

// One partition's content, with the sequence and anchor around it. Block
// 0 holds the File Set Descriptor; AllocBlocks hands out the rest.
class Volume {
 public:
  explicit Volume(uint32_t sectorSize = 2048);

  uint32_t sectorSize;
  uint32_t sequenceSector = 16;
  uint32_t partitionStart = 64;
  std::vector<PartitionFields> partitions = {PartitionFields()};
  std::vector<LogicalVolumeFields> logicalVolumes = {LogicalVolumeFields()};
  FileSetFields fileSet;
  std::vector<PrimaryVolumeFields> primaryVolumes;
  // The partition reference that Entry and ParentEntry give their ICBs.
  uint16_t icbPartitionRef = 0;
  bool writeFileSet = true;
  bool writeAnchor = true;
  TagFault anchorFault = TagFault::None;
  // Sees the main sequence (partitions, logical volumes, terminator) just
  // before it is written: add, drop or damage descriptors there.
  std::function<void(std::vector<Bytes> &)> editSequence;

  uint32_t BlockSize() const { return logicalVolumes.empty() ? sectorSize : logicalVolumes[0].blockSize; }
  uint32_t AllocBlocks(uint32_t count);
  // Writes bytes at a block of the partition, growing it as needed.
  void PutBlocks(uint32_t block, const Bytes &bytes);
  // A file's data in fresh blocks, one extent per part size given (all of
  // it in one extent by default), and its File Entry; gives the entry's
  // block.
  uint32_t AddFile(const Bytes &data, Alloc alloc = Alloc::Short, const std::vector<uint32_t> &partSizes = {},
                   const Timestamp &modified = Timestamp());
  // Directory data in fresh blocks (or inline), and its File Entry at
  // entryBlock.
  void PutDirectory(uint32_t entryBlock, const std::vector<Fid> &entries, Alloc alloc = Alloc::Short,
                    const Timestamp &modified = Timestamp());
  Fid Entry(const std::u16string &name, uint32_t entryBlock, uint8_t characteristics = 0) const;
  Fid ParentEntry(uint32_t entryBlock) const;

  Bytes Build() const;

 private:
  Bytes _partition;
  uint32_t _nextBlock = 1;

  Bytes MakeSequenceDescriptor(const PartitionFields &p) const;
  Bytes MakeSequenceDescriptor(const LogicalVolumeFields &lv) const;
  Bytes MakeSequenceDescriptor(const PrimaryVolumeFields &pv) const;
  Bytes MakeFileSetDescriptor() const;
};

// A tree to lay out with AddTree.
struct Node {
  std::u16string name;
  bool dir = false;
  Bytes data;
  std::vector<Node> children;
  Alloc alloc = Alloc::Short;
  std::vector<uint32_t> partSizes;  // a file's extents
  uint8_t characteristics = 0;
  Timestamp modified;
};
Node File(const std::u16string &name, const std::string &data, Alloc alloc = Alloc::Short);
Node Dir(const std::u16string &name, std::vector<Node> children, Alloc alloc = Alloc::Short);
// Lays out a tree with its root's parent entry pointing at the root itself;
// gives the root's File Entry block.
uint32_t AddTree(Volume &v, const Node &root);

// The root and `levels` directories below it, each inline in its own block
// and holding the next; the last holds a one-byte file "f".
Volume NestedDirectories(unsigned levels);

bool WriteImage(const std::string &path, const Bytes &image);

}  // namespace udf_image
