/*
 * Turns a described volume into the bytes of a UDF image, with the faults a test asks for. Blocks
 * are gathered in _partition: AllocBlocks hands out numbers, PutBlocks fills them, and AddFile,
 * PutDirectory and AddTree use both to write File Entries with their data. Build then makes the
 * descriptor sequence from the public fields, lays it before the partition and adds the anchor,
 * working on copies, so that it can run again after a change. Each descriptor gets its tag from
 * SealTag once the bytes its CRC covers are in place.
 */
#include "UdfImageBuilder.h"

#include <algorithm>
#include <fstream>
#include <stdexcept>

#include "Udf/UdfLayout.h"
#include "UdfTagSeal.h"

namespace udf_image {

using namespace NArchive::NUdf::NLayout;

namespace {

// Tag fields and a descriptor kind that the reader never looks at.
const unsigned kTagSerialAt = 6;
const unsigned kTagLocationAt = 12;
const uint16_t kAdShortKind = 0;
const uint32_t kAnchorLength = 512;
const uint32_t kDescriptorLength = 512;

// ECMA-167 keeps the extent type in the top two bits and leaves 30 for the length, so a longer
// length would run into the type.
uint32_t LengthAndType(uint32_t length, uint32_t type) { return length | type << kExtentTypeShift; }

uint32_t BlocksFor(size_t bytes, uint32_t blockSize) { return (uint32_t)((bytes + blockSize - 1) / blockSize); }

// The CRC of a descriptor of `length` meaningful bytes, kept inside the
// buffer it lies in.
long CrcLengthIn(size_t length, size_t bufferSize) {
  // 512 meaningful bytes give 496 in a 2048-byte sector, but 240 in a 256-byte one.
  return (long)std::min(length, bufferSize) - (long)kTagSize;
}

}  // namespace

void Put16(Bytes &d, size_t at, uint16_t v) {
  d[at] = (uint8_t)v;
  d[at + 1] = (uint8_t)(v >> 8);
}

void Put32(Bytes &d, size_t at, uint32_t v) {
  Put16(d, at, (uint16_t)v);
  Put16(d, at + 2, (uint16_t)(v >> 16));
}

void Put64(Bytes &d, size_t at, uint64_t v) {
  Put32(d, at, (uint32_t)v);
  Put32(d, at + 4, (uint32_t)(v >> 32));
}

void PutLongAd(Bytes &d, size_t at, uint32_t lengthAndType, uint32_t block, uint16_t partitionRef) {
  Put32(d, at + kLongAdLength, lengthAndType);
  Put32(d, at + kLongAdPos, block);
  Put16(d, at + kLongAdPartitionRef, partitionRef);
}

void PutTimestamp(Bytes &d, size_t at, const Timestamp &t) {
  Put16(d, at, t.typeAndZone);
  Put16(d, at + kTimestampYear, t.year);
  d[at + kTimestampMonth] = t.month;
  d[at + kTimestampDay] = t.day;
  d[at + kTimestampHour] = t.hour;
  d[at + kTimestampMinute] = t.minute;
  d[at + kTimestampSecond] = t.second;
  d[at + kTimestampCentiseconds] = t.centiseconds;
}

// Writes one tag, spoiled in just the way fault names. The checksum comes last because it covers
// the other tag fields; computed after a wrong CRC or reserved byte, it still matches, so that the
// reader meets just that one fault. A negative crcLength stands for the whole of d after the tag.
void SealTag(Bytes &d, uint16_t id, uint32_t location, TagFault fault, long crcLength) {
  if (crcLength < 0)
    crcLength = (long)d.size() - (long)kTagSize;
  Put16(d, kTagId, id);
  Put16(d, kTagVersion, 2);
  d[kTagReserved] = fault == TagFault::Reserved ? 1 : 0;
  Put16(d, kTagSerialAt, 1);
  const size_t covered = std::min((size_t)crcLength, d.size() - kTagSize);
  // The CRC and checksum of the test side, so as not to share a mistake
  // with the reader's.
  uint16_t crc = udf_seal::Crc16(d.data() + kTagSize, covered);
  if (fault == TagFault::Crc)
    crc ^= 1;
  Put16(d, kTagCrc, crc);
  Put16(d, kTagCrcLength, fault == TagFault::CrcLengthPastEnd ? (uint16_t)(d.size() - kTagSize + 1) : (uint16_t)crcLength);
  Put32(d, kTagLocationAt, location);
  const uint8_t sum = udf_seal::TagChecksum(d.data());
  d[kTagChecksum] = (uint8_t)(fault == TagFault::Checksum ? sum + 1 : sum);
}

// One byte per character when each is below 0x100, otherwise two for all of them, high byte first.
// u"ab" gives three bytes with the compression byte; an empty name gives that byte alone.
Bytes DChars(const std::u16string &name) {
  const bool narrow = std::all_of(name.begin(), name.end(), [](char16_t c) { return c < 0x100; });
  Bytes d(1, narrow ? kCompression8 : kCompression16);
  for (const char16_t c : name) {
    if (!narrow)
      d.push_back((uint8_t)(c >> 8));
    d.push_back((uint8_t)c);
  }
  return d;
}

// The last byte of the field holds the used length, so u"ab" in 32 bytes stores 3 at offset 31,
// and longer names are cut before that byte. An empty name leaves the field all zero, without even
// a compression byte.
Bytes DString(const std::u16string &name, size_t fieldSize) {
  Bytes d(fieldSize, 0);
  const Bytes chars = DChars(name);
  if (name.empty())
    return d;
  const size_t used = std::min(chars.size(), fieldSize - 1);
  std::copy(chars.begin(), chars.begin() + (long)used, d.begin());
  d[fieldSize - 1] = (uint8_t)used;
  return d;
}

Bytes DeviceAttributes(uint32_t major, uint32_t minor) {
  Bytes d(kEahSize + kEaDeviceSize, 0);
  // Both locations point to the end, as there are no implementation or application attributes.
  Put32(d, kEahImplementationLocation, (uint32_t)d.size());
  Put32(d, 20, (uint32_t)d.size());  // application attributes location
  // The CRC covers just the header, so the attribute behind it can be filled in after the seal.
  SealTag(d, kIdExtendedAttributeHeader, 0, TagFault::None, (long)(kEahSize - kTagSize));
  Put32(d, kEahSize + kEaType, kEaTypeDevice);
  d[kEahSize + 4] = 1;  // subtype
  Put32(d, kEahSize + kEaLength, kEaDeviceSize);
  Put32(d, kEahSize + kEaDeviceMajor, major);
  Put32(d, kEahSize + kEaDeviceMinor, minor);
  return d;
}

// Works on a copy of input, so that eaLength can follow real attributes. Without any, a claimed
// eaLength stands and pushes the descriptors back by that much; an adLength of 0 or more replaces
// the true length in its field but moves nothing.
Bytes MakeFileEntry(const FileEntry &input, uint32_t blockSize, uint32_t location) {
  FileEntry e = input;
  if (!e.extendedAttributes.empty())
    e.eaLength = (uint32_t)e.extendedAttributes.size();
  Bytes ad;
  const UInt16 kind = e.alloc == Alloc::Short ? kAdShortKind : e.alloc == Alloc::Long ? kAdLong
                      : e.alloc == Alloc::Extended ? kAdExtended : kAdInline;
  if (e.alloc == Alloc::Inline) {
    ad = e.inlineData;
  } else if (e.alloc == Alloc::Extended) {
    ad.assign(20, 0);
  } else {
    for (const Extent &x : e.extents) {
      Bytes one(e.alloc == Alloc::Long ? kLongAdSize : kShortAdSize, 0);
      if (e.alloc == Alloc::Long) {
        PutLongAd(one, 0, LengthAndType(x.length, x.type), x.block, x.partitionRef);
      } else {
        Put32(one, kShortAdLength, LengthAndType(x.length, x.type));
        Put32(one, kShortAdPos, x.block);
      }
      ad.insert(ad.end(), one.begin(), one.end());
    }
  }
  Bytes d(blockSize, 0);
  // Up to the information length both kinds of entry share their offsets; the extended one then
  // inserts the object size, which moves the rest.
  d[kFeIcbTag + kIcbTagFileType] = e.fileType;
  Put16(d, kFeIcbTag + kIcbTagFlags, kind);
  Put32(d, kFeUid, e.uid);
  Put32(d, kFeGid, e.gid);
  Put32(d, kFePermissions, e.permissions);
  Put16(d, kFeLinkCount, e.linkCount);
  Put64(d, kFeInfoLength, e.size);
  if (e.extended) {
    Put64(d, 64, e.size);  // object size
    Put64(d, kEfeBlocksRecorded, e.blocksRecorded);
    PutTimestamp(d, kEfeAccessTime, e.accessed);
    PutTimestamp(d, kEfeModificationTime, e.modified);
    PutTimestamp(d, kEfeCreationTime, e.modified);
    PutTimestamp(d, kEfeAttributeTime, e.attributed);
    Put32(d, kEfeEaLength, e.eaLength);
    Put32(d, kEfeAdLength, e.adLength >= 0 ? (uint32_t)e.adLength : (uint32_t)ad.size());
  } else {
    Put64(d, kFeBlocksRecorded, e.blocksRecorded);
    PutTimestamp(d, kFeAccessTime, e.accessed);
    PutTimestamp(d, kFeModificationTime, e.modified);
    PutTimestamp(d, kFeAttributeTime, e.attributed);
    Put32(d, kFeEaLength, e.eaLength);
    Put32(d, kFeAdLength, e.adLength >= 0 ? (uint32_t)e.adLength : (uint32_t)ad.size());
  }
  const size_t eaAt = e.extended ? kEfeFixedSize : kFeFixedSize;
  std::copy(e.extendedAttributes.begin(), e.extendedAttributes.end(), d.begin() + (long)eaAt);
  const size_t at = eaAt + e.eaLength;
  // Extended attributes may claim more than the block holds; descriptors
  // must fit.
  if (!ad.empty() && at + ad.size() > d.size())
    throw std::length_error("File Entry larger than its block");
  // With no descriptors, at may lie past the block; the cap keeps the iterator valid for a copy of
  // nothing.
  std::copy(ad.begin(), ad.end(), d.begin() + (long)std::min(at, d.size()));
  // An extended entry swaps in its own id only for kIdFileEntry; another id set by a test is kept.
  SealTag(d, e.extended && e.tagId == kIdFileEntry ? kIdExtendedFileEntry : e.tagId, location, e.fault,
          CrcLengthIn(at + ad.size(), d.size()));
  return d;
}

// Any alloc but Long gives short descriptors. They have to fit one block: after the 24 fixed
// bytes, 2048 leave room for 253 short ones.
Bytes MakeAllocationExtent(const std::vector<Extent> &extents, Alloc alloc, uint32_t blockSize, uint32_t location) {
  Bytes d(blockSize, 0);
  size_t at = kAedFixedSize;
  for (const Extent &x : extents) {
    if (alloc == Alloc::Long) {
      PutLongAd(d, at, LengthAndType(x.length, x.type), x.block, x.partitionRef);
      at += kLongAdSize;
    } else {
      Put32(d, at + kShortAdLength, LengthAndType(x.length, x.type));
      Put32(d, at + kShortAdPos, x.block);
      at += kShortAdSize;
    }
  }
  Put32(d, kAedAdLength, (uint32_t)(at - kAedFixedSize));
  SealTag(d, kIdAllocationExtent, location, TagFault::None, CrcLengthIn(at, d.size()));
  return d;
}

namespace {

// fields stands for bytes 40 to 63 of the 64-byte map, which is why the callers take 40 off each
// offset.
MapFields TypeTwoMap(const std::string &kind, uint16_t partitionNumber) {
  MapFields m;
  m.type = 2;
  m.length = 64;
  m.partitionNumber = partitionNumber;
  m.kind = kind;
  m.fields.assign(24, 0);
  return m;
}

}  // namespace

MapFields VirtualMap(uint16_t partitionNumber) { return TypeTwoMap("*UDF Virtual Partition", partitionNumber); }

MapFields SparableMap(uint16_t packetLength, uint32_t tableSize, const std::vector<uint32_t> &tableSectors) {
  MapFields m = TypeTwoMap("*UDF Sparable Partition", 0);
  Put16(m.fields, kSpmPacketLength - 40, packetLength);
  m.fields[kSpmNumTables - 40] = (uint8_t)tableSectors.size();
  Put32(m.fields, kSpmTableSize - 40, tableSize);
  for (size_t i = 0; i < tableSectors.size(); i++)
    Put32(m.fields, kSpmTableLocations - 40 + 4 * i, tableSectors[i]);
  return m;
}

MapFields MetadataMap(uint32_t fileBlock, uint32_t mirrorBlock) {
  MapFields m = TypeTwoMap("*UDF Metadata Partition", 0);
  Put32(m.fields, kMpmFileLocation - 40, fileBlock);
  Put32(m.fields, kMpmMirrorLocation - 40, mirrorBlock);
  return m;
}

// An identifier of 4 bytes makes 38 + 4 = 42 bytes, padded to 44. Only the padding gets
// paddingByte, and the CRC length of 26 stops before it unless the test sets one. The identifier's
// length goes into one byte, so 255 is its limit.
Bytes MakeFid(const Fid &f) {
  const size_t length = kFidFixedSize + f.impUseLength + f.identifier.size();
  Bytes d((length + kFidAlignment - 1) / kFidAlignment * kFidAlignment, f.paddingByte);
  std::fill(d.begin(), d.begin() + (long)length, 0);
  Put16(d, 16, 1);  // file version number
  d[kFidCharacteristics] = f.characteristics;
  d[kFidIdLength] = (uint8_t)f.identifier.size();
  PutLongAd(d, kFidIcb, f.icbLength, f.icbBlock, f.icbPartition);
  Put16(d, kFidImpUseLength, f.impUseLength);
  std::copy(f.identifier.begin(), f.identifier.end(), d.begin() + (long)(kFidFixedSize + f.impUseLength));
  SealTag(d, kIdFileIdent, 0, f.fault, f.crcLength >= 0 ? f.crcLength : (long)length - (long)kTagSize);
  return d;
}

Volume::Volume(uint32_t sectorSize_) : sectorSize(sectorSize_) {}

// Hands out the next count blocks, zero-filled. Block numbers become offsets through BlockSize(),
// so the block size must not change once blocks are in use.
uint32_t Volume::AllocBlocks(uint32_t count) {
  const uint32_t first = _nextBlock;
  _nextBlock += count;
  if (_partition.size() < (size_t)_nextBlock * BlockSize())
    _partition.resize((size_t)_nextBlock * BlockSize(), 0);
  return first;
}

void Volume::PutBlocks(uint32_t block, const Bytes &bytes) {
  const size_t at = (size_t)block * BlockSize();
  if (_partition.size() < at + bytes.size())
    _partition.resize((at + bytes.size() + BlockSize() - 1) / BlockSize() * BlockSize(), 0);
  // Moves the next free block past this write, so that AllocBlocks does not hand out a block
  // filled directly.
  if (block + BlocksFor(bytes.size(), BlockSize()) > _nextBlock)
    _nextBlock = block + BlocksFor(bytes.size(), BlockSize());
  std::copy(bytes.begin(), bytes.end(), _partition.begin() + (long)at);
}

// Takes the entry's block before the data's but writes it last, once the extents are known.
// Without partSizes the data is one extent; with them, 5000 bytes as 2048 and 2952 take one and
// two blocks of 2048.
uint32_t Volume::AddFile(const Bytes &data, Alloc alloc, const std::vector<uint32_t> &partSizes,
                         const Timestamp &modified) {
  const uint32_t entryBlock = AllocBlocks(1);
  FileEntry e;
  e.alloc = alloc;
  e.size = data.size();
  e.modified = modified;
  if (alloc == Alloc::Inline) {
    e.inlineData = data;
  } else {
    std::vector<uint32_t> parts = partSizes;
    if (parts.empty() && !data.empty())
      parts.push_back((uint32_t)data.size());
    size_t done = 0;
    for (const uint32_t part : parts) {
      const uint32_t block = AllocBlocks(std::max(1u, BlocksFor(part, BlockSize())));
      const size_t end = std::min(data.size(), done + part);
      // Parts may add up to more than the data: both ends are capped, the extent keeps the claimed
      // length and its spare bytes stay zero.
      PutBlocks(block, Bytes(data.begin() + (long)std::min(done, data.size()), data.begin() + (long)end));
      e.extents.push_back(Extent{part, block});
      done += part;
    }
    e.blocksRecorded = BlocksFor(data.size(), BlockSize());
  }
  PutBlocks(entryBlock, MakeFileEntry(e, BlockSize(), entryBlock));
  return entryBlock;
}

// The caller chooses entryBlock beforehand, so that children can already name it as their parent.
// The entries are written as given, with no parent entry added.
void Volume::PutDirectory(uint32_t entryBlock, const std::vector<Fid> &entries, Alloc alloc,
                          const Timestamp &modified) {
  Bytes data;
  for (const Fid &f : entries) {
    const Bytes one = MakeFid(f);
    data.insert(data.end(), one.begin(), one.end());
  }
  FileEntry e;
  e.fileType = kTypeDir;
  e.alloc = alloc;
  e.size = data.size();
  e.modified = modified;
  if (alloc == Alloc::Inline) {
    e.inlineData = data;
  } else if (!data.empty()) {
    const uint32_t block = AllocBlocks(BlocksFor(data.size(), BlockSize()));
    PutBlocks(block, data);
    e.extents.push_back(Extent{(uint32_t)data.size(), block});
    e.blocksRecorded = BlocksFor(data.size(), BlockSize());
  }
  PutBlocks(entryBlock, MakeFileEntry(e, BlockSize(), entryBlock));
}

Fid Volume::Entry(const std::u16string &name, uint32_t entryBlock, uint8_t characteristics) const {
  Fid f;
  f.identifier = DChars(name);
  f.icbBlock = entryBlock;
  f.icbLength = BlockSize();
  // Taken at the call, so icbPartitionRef must be set before entries are made.
  f.icbPartition = icbPartitionRef;
  f.characteristics = characteristics;
  return f;
}

Fid Volume::ParentEntry(uint32_t entryBlock) const {
  Fid f;
  f.icbBlock = entryBlock;
  f.icbLength = BlockSize();
  f.icbPartition = icbPartitionRef;
  f.characteristics = kCharDir | kCharParent;
  return f;
}

Bytes Volume::MakeSequenceDescriptor(const PartitionFields &p) const {
  Bytes d(sectorSize, 0);
  Put16(d, kPdNumber, p.number);
  const uint64_t contentSectors = (_partition.size() + sectorSize - 1) / sectorSize;
  // A negative start or length means the real one; zero is kept as a claim.
  Put32(d, kPdStart, (uint32_t)(p.start >= 0 ? (uint64_t)p.start : partitionStart));
  Put32(d, kPdLength, (uint32_t)(p.length >= 0 ? (uint64_t)p.length : contentSectors));
  SealTag(d, kIdPartition, 0, TagFault::None, CrcLengthIn(kDescriptorLength, d.size()));
  return d;
}

// Fields past the sector are cut off, as on a disc of 256-byte sectors.
Bytes Volume::MakeSequenceDescriptor(const LogicalVolumeFields &lv) const {
  size_t mapBytes = 0;
  for (const MapFields &m : lv.maps)
    mapBytes += std::max<size_t>(m.length, kMapMinSize);
  // Large enough for the maps even when they run past the sector; the resize below cuts them off.
  Bytes d(std::max<size_t>(sectorSize, kLvdMaps + mapBytes), 0);
  const Bytes id = DString(lv.name, kLvdIdentifierSize);
  std::copy(id.begin(), id.end(), d.begin() + kLvdIdentifier);
  Put32(d, kLvdBlockSize, lv.blockSize);
  if (lv.udfRevision) {
    const char domain[] = "*OSTA UDF Compliant";
    std::copy(domain, domain + sizeof domain - 1, d.begin() + kLvdDomainId + kRegIdIdentifier);
    Put16(d, kLvdDomainId + kRegIdSuffix, lv.udfRevision);
  }
  PutLongAd(d, kLvdFileSetLocation, lv.fileSetLength ? lv.fileSetLength : lv.blockSize, lv.fileSetBlock,
            lv.fileSetPartitionRef);
  Put32(d, kLvdNumMaps, (uint32_t)(lv.numMaps >= 0 ? (uint64_t)lv.numMaps : lv.maps.size()));
  size_t at = kLvdMaps;
  for (const MapFields &m : lv.maps) {
    d[at + kMapType] = m.type;
    d[at + kMapLength] = m.length;
    // A type 2 map without a kind falls to the short layout below, with its partition number where
    // a type 1 map has it.
    if (m.type == 2 && !m.kind.empty()) {
      std::copy(m.kind.begin(), m.kind.end(), d.begin() + (long)(at + kMap2Identifier + kRegIdIdentifier));
      Put16(d, at + 36, 1);  // volume sequence number
      Put16(d, at + kMap2PartitionNumber, m.partitionNumber);
      std::copy(m.fields.begin(), m.fields.end(), d.begin() + (long)(at + 40));
    } else {
      Put16(d, at + 2, 1);  // volume sequence number
      Put16(d, at + kMapPartitionNumber, m.partitionNumber);
    }
    // Steps by the recorded length, true or not, so that the next map lies where the table says.
    at += m.length;
  }
  Put32(d, 264, (uint32_t)(at - kLvdMaps));  // map table length
  d.resize(sectorSize);
  SealTag(d, kIdLogicalVolume, 0, TagFault::None, CrcLengthIn(std::max<size_t>(at, kLvdMaps), d.size()));
  return d;
}

Bytes Volume::MakeSequenceDescriptor(const PrimaryVolumeFields &pv) const {
  Bytes d(sectorSize, 0);
  const Bytes id = DString(pv.volumeId, kPvdVolumeIdSize);
  std::copy(id.begin(), id.end(), d.begin() + kPvdVolumeId);
  const Bytes set = DString(pv.volumeSet, kPvdVolumeSetIdSize);
  std::copy(set.begin(), set.end(), d.begin() + kPvdVolumeSetId);
  std::copy(pv.application.begin(), pv.application.end(), d.begin() + kPvdApplicationId + kRegIdIdentifier);
  PutTimestamp(d, kPvdRecordingTime, pv.recorded);
  SealTag(d, kIdPrimaryVolume, 0, TagFault::None, CrcLengthIn(kDescriptorLength, d.size()));
  return d;
}

Bytes Volume::MakeFileSetDescriptor() const {
  Bytes d(BlockSize(), 0);
  PutTimestamp(d, kFsdRecordingTime, fileSet.recorded);
  PutLongAd(d, kFsdRootIcb, fileSet.rootLength ? fileSet.rootLength : BlockSize(), fileSet.rootBlock,
            fileSet.rootPartitionRef);
  SealTag(d, fileSet.tagId, 0, fileSet.fault, CrcLengthIn(kDescriptorLength, d.size()));
  return d;
}

// Lays out the sectors before the partition, the content rounded up to sectors, and one last
// sector for the anchor: 10 sectors of content with the partition at 16 give 27, the anchor in
// sector 26. Throws std::length_error when the sequence would reach into the partition, and
// std::out_of_range when the file set is to be written without a logical volume.
Bytes Volume::Build() const {
  std::vector<Bytes> sequence;
  for (const PrimaryVolumeFields &pv : primaryVolumes)
    sequence.push_back(MakeSequenceDescriptor(pv));
  for (const PartitionFields &p : partitions)
    sequence.push_back(MakeSequenceDescriptor(p));
  for (const LogicalVolumeFields &lv : logicalVolumes)
    sequence.push_back(MakeSequenceDescriptor(lv));
  Bytes terminator(sectorSize, 0);
  SealTag(terminator, kIdTerminating, 0, TagFault::None, CrcLengthIn(kDescriptorLength, sectorSize));
  sequence.push_back(terminator);
  // Runs after the terminator is added, so a test can drop, move or change even that; the length
  // check and the anchor follow the edited count.
  if (editSequence)
    editSequence(sequence);
  if (sequenceSector + sequence.size() > partitionStart)
    throw std::length_error("volume descriptor sequence runs into the partition");

  Bytes content = _partition;
  if (writeFileSet) {
    const Bytes fsd = MakeFileSetDescriptor();
    // The copy below overwrites what lies in this block, so the tree must leave it free.
    const size_t at = (size_t)logicalVolumes.at(0).fileSetBlock * BlockSize();
    if (content.size() < at + fsd.size())
      content.resize(at + fsd.size(), 0);
    std::copy(fsd.begin(), fsd.end(), content.begin() + (long)at);
  }
  const size_t contentSectors = (content.size() + sectorSize - 1) / sectorSize;
  Bytes image(((size_t)partitionStart + contentSectors + 1) * sectorSize, 0);
  for (size_t i = 0; i < sequence.size(); i++) {
    Bytes one = sequence[i];
    one.resize(sectorSize, 0);
    std::copy(one.begin(), one.end(), image.begin() + (long)((sequenceSector + i) * sectorSize));
  }
  std::copy(content.begin(), content.end(), image.begin() + (long)((size_t)partitionStart * sectorSize));
  if (writeAnchor) {
    Bytes anchor(sectorSize, 0);
    Put32(anchor, kAnchorMainSequence, (uint32_t)(sequence.size() * sectorSize));
    Put32(anchor, kAnchorMainSequence + kExtentAdLocation, sequenceSector);
    const uint32_t last = (uint32_t)(image.size() / sectorSize - 1);
    SealTag(anchor, kIdAnchor, last, anchorFault, CrcLengthIn(kAnchorLength, sectorSize));
    std::copy(anchor.begin(), anchor.end(), image.end() - sectorSize);
  }
  return image;
}

Node File(const std::u16string &name, const std::string &data, Alloc alloc) {
  Node n;
  n.name = name;
  n.data.assign(data.begin(), data.end());
  n.alloc = alloc;
  return n;
}

Node Dir(const std::u16string &name, std::vector<Node> children, Alloc alloc) {
  Node n;
  n.name = name;
  n.dir = true;
  n.children = std::move(children);
  n.alloc = alloc;
  return n;
}

namespace {

// A directory's block is taken first because the children's parent entries need its number, and
// its File Entry is written last because it needs theirs. UINT32_MAX as parent marks the root,
// whose parent entry names itself.
uint32_t Place(Volume &v, const Node &node, uint32_t parentBlock) {
  if (!node.dir)
    return v.AddFile(node.data, node.alloc, node.partSizes, node.modified);
  const uint32_t entryBlock = v.AllocBlocks(1);
  std::vector<Fid> entries = {v.ParentEntry(parentBlock == UINT32_MAX ? entryBlock : parentBlock)};
  for (const Node &child : node.children) {
    const uint32_t childBlock = Place(v, child, entryBlock);
    entries.push_back(v.Entry(child.name, childBlock, (uint8_t)((child.dir ? kCharDir : 0) | child.characteristics)));
  }
  v.PutDirectory(entryBlock, entries, node.alloc, node.modified);
  return entryBlock;
}

}  // namespace

// Leaves fileSet.rootBlock alone; the returned block has to be there for a reader to find the
// tree.
uint32_t AddTree(Volume &v, const Node &root) { return Place(v, root, UINT32_MAX); }

// Takes all directory blocks up front, so that each directory can name the next one and a loop
// does without recursion at any depth. With levels = 2 the file is d/d/f, under three directories
// counting the root; 0 puts f straight into the root.
Volume NestedDirectories(unsigned levels) {
  Volume v;
  std::vector<uint32_t> blocks;
  for (unsigned i = 0; i <= levels; i++)
    blocks.push_back(v.AllocBlocks(1));
  const uint32_t file = v.AddFile(Bytes{'z'}, Alloc::Inline);
  for (unsigned i = 0; i <= levels; i++) {
    const Fid next = i == levels ? v.Entry(u"f", file) : v.Entry(u"d", blocks[i + 1], kCharDir);
    v.PutDirectory(blocks[i], {v.ParentEntry(blocks[i == 0 ? 0 : i - 1]), next}, Alloc::Inline);
  }
  v.fileSet.rootBlock = blocks[0];
  return v;
}

bool WriteImage(const std::string &path, const Bytes &image) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char *>(image.data()), (std::streamsize)image.size());
  return (bool)out;
}

}  // namespace udf_image
