// Builds small ISO 9660 images in memory: a whole tree with optional Joliet
// and El Torito in one call, or descriptors and directory extents one at a
// time for images with a fault in them.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace iso_test {

const uint32_t kBlock = 2048;

// The 7-byte date of a directory record, as written.
struct RecordDate {
  uint8_t year = 110;  // since 1900
  uint8_t month = 6;
  uint8_t day = 15;
  uint8_t hour = 12;
  uint8_t minute = 30;
  uint8_t second = 45;
  int8_t gmtOffset = 0;
};

// One directory record.
struct Record {
  std::vector<uint8_t> id;  // {0} self, {1} parent
  uint32_t extent = 0;
  uint32_t length = 0;
  uint8_t flags = 0;  // 0x01 hidden, 0x02 directory, 0x80 multi-extent
  RecordDate date;
  std::vector<uint8_t> systemUse;
};

std::vector<uint8_t> Bytes(const std::string &s);
// UTF-8 to big-endian UCS-2, the Joliet form of a name.
std::vector<uint8_t> Ucs2Be(const std::string &utf8);
Record FileRecord(const std::string &id, uint32_t extent, uint32_t length);
Record DirRecord(const std::string &id, uint32_t extent, uint32_t length);
std::vector<uint8_t> EncodeRecord(const Record &r);

// A primary (type 1) or supplementary (type 2) volume descriptor.
struct VolumeFields {
  uint8_t type = 1;
  uint8_t version = 1;
  uint8_t flags = 0;
  std::vector<uint8_t> systemId;  // padded with spaces to 32
  std::vector<uint8_t> volumeId;  // padded with spaces (UCS-2 spaces for Joliet) to 32
  uint32_t spaceSize = 0;
  std::string escape;  // "%/E" for Joliet level 3
  uint16_t blockSize = kBlock;
  uint32_t pathTableSize = 10, lPathTable = 19, lOptPathTable = 0, mPathTable = 21, mOptPathTable = 0;
  Record root;  // identifier {0}
  std::string volumeSetId, publisherId, preparerId, applicationId;
  std::string copyrightId, abstractId, bibliographicId;
  // 16 digits and the offset byte; empty means all zero digits.
  std::string creation = "2010061512304500", modification, expiration, effective;
  int8_t creationOffset = 0;
  uint8_t fileStructureVersion = 1;
};

// The initial entry of an El Torito catalog.
struct BootEntry {
  uint8_t indicator = 0x88;
  uint8_t mediaType = 0;
  uint16_t loadSegment = 0;
  uint8_t systemType = 0;
  uint16_t sectorCount = 4;
  uint32_t loadRba = 0;
};
BootEntry Boot(uint8_t mediaType, uint16_t sectorCount);

// An image as 2048-byte blocks that grows as blocks are written.
class Image {
 public:
  std::vector<uint8_t> bytes;

  uint8_t *Block(uint32_t lba);
  void Put(uint64_t offset, const void *data, size_t size);
  void Put(uint64_t offset, const std::vector<uint8_t> &data) { Put(offset, data.data(), data.size()); }
  // Records in order from the extent's start. A record that does not fit
  // in the rest of its block starts the next one, unless straddle is set.
  // Returns the bytes used, rounded up to whole blocks.
  uint32_t PutDirectory(uint32_t lba, const std::vector<Record> &records, bool straddle = false);
  void PutVolume(uint32_t lba, const VolumeFields &v);
  void PutBootRecord(uint32_t lba, uint32_t catalogLba,
                     const std::string &systemId = "EL TORITO SPECIFICATION");
  void PutBootCatalog(uint32_t lba, const BootEntry &e);
  void PutTerminator(uint32_t lba);
  // A primary descriptor at 16 and a Joliet one at 17 that both name the
  // root at rootLba, and the terminator at 18: one set of records read as
  // two trees (and as Rock Ridge, where the root declares it).
  void PutTwoVolumesOneRoot(uint32_t rootLba, uint32_t rootLength, uint32_t spaceSize, const std::string &volumeId);
  // Pads to a whole number of blocks.
  std::vector<uint8_t> Finish() const;
};

// A tree to lay out. Names are the primary identifiers as recorded ("A.TXT;1")
// and, converted to UCS-2, the Joliet ones.
struct Node {
  std::string name;
  bool dir = false;
  std::string data;
  uint8_t flags = 0;  // added to the directory flag
  RecordDate date;
  std::vector<Node> children;

  static Node File(const std::string &name, const std::string &data) {
    Node n;
    n.name = name;
    n.data = data;
    return n;
  }
  static Node Dir(const std::string &name, std::vector<Node> children = {}) {
    Node n;
    n.name = name;
    n.dir = true;
    n.children = std::move(children);
    return n;
  }
};

struct Options {
  std::string volumeId = "TEST_VOLUME";
  bool joliet = false;
  std::string jolietVolumeId;  // defaults to volumeId
  bool boot = false;
  BootEntry bootEntry;  // loadRba is filled in when bootData is given
  std::string bootData;
};

struct Built {
  std::vector<uint8_t> bytes;
  uint32_t bootRecordLba = 0, primaryLba = 0, jolietLba = 0, terminatorLba = 0, catalogLba = 0;
  uint32_t rootLba = 0;  // root extent of the tree that is read (Joliet when present)
  // Byte offset of each entry's record in the tree that is read, by path
  // ("DIR/A.TXT;1").
  std::map<std::string, size_t> recordOffset;
};

Built BuildImage(const Node &root, const Options &options = Options());

// Overwrites a both-byte-order field in place.
void PatchBoth32(std::vector<uint8_t> &bytes, size_t offset, uint32_t value);
void PatchBoth16(std::vector<uint8_t> &bytes, size_t offset, uint16_t value);
bool WriteFile(const std::string &path, const std::vector<uint8_t> &bytes);

}  // namespace iso_test
