/*
 * Builds a small UDF volume by writing fields at their fixed offsets and sealing each descriptor
 * last. FileEntry, InlineFileEntry and DirectoryData return finished byte runs, which UdfVolume
 * places in its SparseImage at offsets counted from partitionStart. The public fields are read
 * when a method runs, so a test changes them before the calls that use them. Finish comes last,
 * since it takes the anchor's place from the size the image has by then.
 */
#include "UdfCraft.h"

#include <cstring>

#include "UdfTagSeal.h"

namespace udf_craft {

namespace {

void Le16(std::vector<uint8_t> &b, size_t at, uint16_t v) {
  b[at] = (uint8_t)v;
  b[at + 1] = (uint8_t)(v >> 8);
}

void Le32(std::vector<uint8_t> &b, size_t at, uint32_t v) {
  for (int i = 0; i < 4; i++)
    b[at + i] = (uint8_t)(v >> (8 * i));
}

void Le64(std::vector<uint8_t> &b, size_t at, uint64_t v) {
  Le32(b, at, (uint32_t)v);
  Le32(b, at + 4, (uint32_t)(v >> 32));
}

// Fills ten of the descriptor's 16 bytes; the implementation use after them keeps what the buffer
// held, which is zeros for the callers here.
void LongAd(std::vector<uint8_t> &b, size_t at, uint32_t length, uint32_t block, uint16_t partitionRef) {
  Le32(b, at, length);
  Le32(b, at + 4, block);
  Le16(b, at + 8, partitionRef);
}

void Timestamp(std::vector<uint8_t> &b, size_t at) {
  Le16(b, at, 0x1000);
  Le16(b, at + 2, 2020);
  // January 2, 03:04:05; the fractions of a second stay zero.
  const uint8_t rest[] = {1, 2, 3, 4, 5};
  std::memcpy(&b[at + 4], rest, sizeof rest);
}

// Leaves the tag blank and the last adLength bytes zero: the callers write descriptors or inline
// data from byte 176 on and only then seal, as the CRC covers them.
std::vector<uint8_t> FileEntryHead(uint8_t fileType, uint16_t flags, uint64_t size, size_t adLength) {
  std::vector<uint8_t> fe(176 + adLength, 0);
  Le16(fe, 16 + 4, 4);  // strategy 4
  Le16(fe, 16 + 8, 1);
  fe[16 + 11] = fileType;
  Le16(fe, 16 + 18, flags);
  Le16(fe, 48, 1);
  Le64(fe, 56, size);
  Le64(fe, 64, (size + kSector - 1) / kSector);
  Timestamp(fe, 72);
  Timestamp(fe, 84);
  Timestamp(fe, 96);
  Le32(fe, 168, 0);
  Le32(fe, 172, (uint32_t)adLength);
  return fe;
}

}  // namespace

void Seal(std::vector<uint8_t> &d, uint16_t id, uint32_t location) {
  Le16(d, 0, id);
  Le16(d, 2, 2);
  d[5] = 0;
  Le16(d, 10, (uint16_t)(d.size() - 16));
  Le32(d, 12, location);
  udf_seal::Seal(d.data(), d.size());
}

std::vector<uint8_t> FileEntry(uint32_t location, uint8_t fileType, uint64_t size, const std::vector<Extent> &extents) {
  std::vector<uint8_t> fe = FileEntryHead(fileType, 0, size, 8 * extents.size());
  for (size_t i = 0; i < extents.size(); i++) {
    Le32(fe, 176 + 8 * i, extents[i].lengthAndType);
    Le32(fe, 176 + 8 * i + 4, extents[i].block);
  }
  Seal(fe, 261, location);
  return fe;
}

std::vector<uint8_t> InlineFileEntry(uint32_t location, uint8_t fileType, const std::vector<uint8_t> &data) {
  std::vector<uint8_t> fe = FileEntryHead(fileType, 3, data.size(), data.size());
  std::memcpy(&fe[176], data.data(), data.size());
  Seal(fe, 261, location);
  return fe;
}

std::vector<uint8_t> DirectoryData(uint32_t location, uint32_t parentBlock, const std::vector<Entry> &entries) {
  std::vector<uint8_t> out;
  Entry parent;
  parent.icbBlock = parentBlock;
  parent.characteristics = kCharDir | kCharParent;
  std::vector<const Entry *> all = {&parent};
  for (const Entry &e : entries)
    all.push_back(&e);
  for (const Entry *e : all) {
    const bool isParent = e == &parent;
    const size_t idLength = isParent ? 0 : 1 + e->name.size();
    // Rounded up to a multiple of 4: a name of 3 bytes gives 38 + 4 = 42, padded to 44, and the
    // nameless parent takes 40.
    std::vector<uint8_t> fid((38 + idLength + 3) / 4 * 4, 0);
    Le16(fid, 16, 1);
    fid[18] = e->characteristics;
    fid[19] = (uint8_t)idLength;
    LongAd(fid, 20, e->icbLength, e->icbBlock, e->partitionRef);
    if (!isParent) {
      fid[38] = 8;
      std::memcpy(&fid[39], e->name.data(), e->name.size());
    }
    Seal(fid, 257, location);
    out.insert(out.end(), fid.begin(), fid.end());
  }
  return out;
}

// One sector is taken off for the anchor: 100 sectors with a start of 8 leave 91, sectors 8 to 98.
UdfVolume::UdfVolume(uint64_t sectors, uint32_t start)
    : image(sectors * kSector), partitionStart(start), partitionLength((uint32_t)(sectors - start - 1)) {}

void UdfVolume::PutDirectory(uint32_t block, uint32_t parentBlock, const std::vector<Entry> &entries,
                             uint32_t dataBlock) {
  const std::vector<uint8_t> data = DirectoryData(dataBlock ? dataBlock : block, parentBlock, entries);
  if (!dataBlock) {
    // The 176 fixed bytes leave 1872 for inline data before the next block begins.
    Put(block, InlineFileEntry(block, kTypeDir, data));
    return;
  }
  Put(block, FileEntry(block, kTypeDir, data.size(), {{(uint32_t)data.size(), dataBlock}}));
  Put(dataBlock, data);
}

void UdfVolume::PutFile(uint32_t block, uint32_t dataBlock, const std::vector<uint8_t> &data) {
  Put(block, FileEntry(block, kTypeFile, data.size(), {{(uint32_t)data.size(), dataBlock}}));
  if (!data.empty())
    Put(dataBlock, data);
}

void UdfVolume::Finish(const std::string &label) {
  const uint32_t last = (uint32_t)(image.Size() / kSector - 1);
  std::vector<uint8_t> anchor(512, 0);
  // The extent claims four sectors, but the terminating descriptor in the third of them ends the
  // sequence.
  Le32(anchor, 16, 4 * kSector);
  Le32(anchor, 20, sequenceSector);
  Seal(anchor, 2, last);
  image.Put((uint64_t)last * kSector, anchor);

  std::vector<uint8_t> pd(512, 0);
  Le16(pd, 22, 0);
  Le32(pd, 188, partitionStart);
  Le32(pd, 192, partitionLength);
  Seal(pd, 5, 2);
  image.Put(2 * kSector, pd);

  std::vector<uint8_t> lvd(446, 0);
  lvd[84] = 8;
  std::memcpy(&lvd[85], label.data(), label.size());
  // A dstring ends in its used length, the compression byte included: 8 for CRAFTED.
  lvd[84 + 127] = (uint8_t)(1 + label.size());
  Le32(lvd, 212, kSector);
  LongAd(lvd, 248, fileSetLength, 0, fileSetPartitionRef);
  Le32(lvd, 264, 6);
  Le32(lvd, 268, 1);
  lvd[440] = 1;
  lvd[441] = 6;
  Le16(lvd, 442, 1);
  Le16(lvd, 444, 0);
  Seal(lvd, 6, 3);
  image.Put(3 * kSector, lvd);

  std::vector<uint8_t> td(512, 0);
  Seal(td, 8, 4);
  image.Put(4 * kSector, td);

  std::vector<uint8_t> fsd(512, 0);
  Timestamp(fsd, 16);
  // The root's File Entry is named at block 1 but not written here; the test puts it there with
  // PutDirectory.
  LongAd(fsd, 400, kSector, 1, 0);
  Seal(fsd, 256, 0);
  Put(0, fsd);
}

}  // namespace udf_craft
