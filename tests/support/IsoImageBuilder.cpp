/*
 * Lays out ISO 9660 images in a byte vector that grows as blocks are written. BuildImage first
 * hands out block numbers: descriptors from 16, then directories, files and boot data. Only then
 * does it write directory records, and the descriptors last, because records need extents and
 * descriptors need the total size and the root's extent. One running block counter, shared by
 * reference with TreeLayout, keeps the extents apart. The Image methods can also be called singly;
 * they write where the caller says and do not check for overlap.
 */
#include "IsoImageBuilder.h"

#include <cstring>
#include <fstream>

namespace iso_test {

namespace {

// Offsets written here from ECMA-119 on their own, so that the tests do not
// share a mistake with the reader's layout.
void Both32(uint8_t *p, uint32_t v) {
  // The little-endian copy goes in the first four bytes and the big-endian one in the last four:
  // 0x01020304 becomes 04 03 02 01 01 02 03 04.
  for (int i = 0; i < 4; i++) {
    p[i] = (uint8_t)(v >> (8 * i));
    p[7 - i] = (uint8_t)(v >> (8 * i));
  }
}
void Both16(uint8_t *p, uint16_t v) {
  p[0] = p[3] = (uint8_t)v;
  p[1] = p[2] = (uint8_t)(v >> 8);
}
void Le16(uint8_t *p, uint16_t v) {
  p[0] = (uint8_t)v;
  p[1] = (uint8_t)(v >> 8);
}
void Le32(uint8_t *p, uint32_t v) {
  for (int i = 0; i < 4; i++)
    p[i] = (uint8_t)(v >> (8 * i));
}
void Be32(uint8_t *p, uint32_t v) {
  for (int i = 0; i < 4; i++)
    p[3 - i] = (uint8_t)(v >> (8 * i));
}
void Padded(uint8_t *p, size_t width, const std::vector<uint8_t> &text, bool ucs2) {
  // The whole field is filled first and the text laid over it, so longer text is cut at width.
  // UCS-2 fill alternates 00 20, which keeps the padding in step with two-byte characters.
  for (size_t i = 0; i < width; i++)
    p[i] = ucs2 && i % 2 == 0 ? 0 : ' ';
  if (!text.empty())
    std::memcpy(p, text.data(), text.size() < width ? text.size() : width);
}
void PaddedText(uint8_t *p, size_t width, const std::string &text) { Padded(p, width, Bytes(text), false); }
void Date17(uint8_t *p, const std::string &digits, int8_t offset) {
  // Prefilling with the digit 0 turns an empty or short string into trailing zero digits. The 17th
  // byte is a raw signed number, not a digit.
  std::memset(p, '0', 16);
  std::memcpy(p, digits.data(), digits.size() < 16 ? digits.size() : 16);
  p[16] = (uint8_t)offset;
}

struct Packed {
  std::vector<size_t> offsets;
  uint32_t size = 0;
};

// Works out where each record goes without writing anything. Records of 2000 and 60 bytes get
// offsets 0 and 2048, as 2060 would pass the block's end; with straddle the second sits at 2000.
// The size is 4096 either way, and an empty list still takes one block.
Packed Pack(const std::vector<std::vector<uint8_t>> &records, bool straddle) {
  Packed p;
  size_t pos = 0;
  for (const auto &r : records) {
    if (!straddle && pos % kBlock + r.size() > kBlock)
      pos = (pos / kBlock + 1) * kBlock;
    p.offsets.push_back(pos);
    pos += r.size();
  }
  p.size = (uint32_t)((pos + kBlock - 1) / kBlock * kBlock);
  if (p.size == 0)
    p.size = kBlock;
  return p;
}

// Rounds up: 0 bytes need 0 blocks, 2048 need 1 and 2049 need 2.
uint32_t BlocksFor(size_t bytes) { return (uint32_t)((bytes + kBlock - 1) / kBlock); }

}  // namespace

std::vector<uint8_t> Bytes(const std::string &s) { return std::vector<uint8_t>(s.begin(), s.end()); }

std::vector<uint8_t> Ucs2Be(const std::string &utf8) {
  std::vector<uint8_t> out;
  auto unit = [&](uint32_t u) {
    out.push_back((uint8_t)(u >> 8));
    out.push_back((uint8_t)u);
  };
  for (size_t i = 0; i < utf8.size();) {
    const uint8_t c = (uint8_t)utf8[i];
    uint32_t cp;
    int extra;
    if (c < 0x80) {
      cp = c;
      extra = 0;
    } else if (c >= 0xF0) {
      cp = c & 0x07;
      extra = 3;
    } else if (c >= 0xE0) {
      cp = c & 0x0F;
      extra = 2;
    } else {
      cp = c & 0x1F;
      extra = 1;
    }
    i++;
    // Each continuation byte adds six bits. The size test ends a sequence cut short by the end of
    // the string.
    for (int k = 0; k < extra && i < utf8.size(); k++, i++)
      cp = cp << 6 | ((uint8_t)utf8[i] & 0x3F);
    // Code points past 16 bits become a surrogate pair: U+1F600 leaves 0xF600, which gives D83D
    // DE00.
    if (cp >= 0x10000) {
      cp -= 0x10000;
      unit(0xD800 + (cp >> 10));
      unit(0xDC00 + (cp & 0x3FF));
    } else {
      unit(cp);
    }
  }
  return out;
}

Record FileRecord(const std::string &id, uint32_t extent, uint32_t length) {
  Record r;
  r.id = Bytes(id);
  r.extent = extent;
  r.length = length;
  return r;
}

Record DirRecord(const std::string &id, uint32_t extent, uint32_t length) {
  Record r = FileRecord(id, extent, length);
  r.flags = 0x02;
  return r;
}

std::vector<uint8_t> EncodeRecord(const Record &r) {
  const size_t n = r.id.size();
  // The fixed part is 33 bytes, so an even identifier length needs a pad byte to bring System Use
  // to an even offset. "A.TXT;1" has 7 characters and ends at 40 with no pad; 8 characters end at
  // 41 and get one.
  const size_t pad = n % 2 == 0 ? 1 : 0;
  std::vector<uint8_t> b(33 + n + pad + r.systemUse.size(), 0);
  // The length field is a single byte, so identifier, pad and System Use together must stay within
  // 222 bytes.
  b[0] = (uint8_t)b.size();
  Both32(&b[2], r.extent);
  Both32(&b[10], r.length);
  const RecordDate &d = r.date;
  const uint8_t date[7] = {d.year, d.month, d.day, d.hour, d.minute, d.second, (uint8_t)d.gmtOffset};
  std::memcpy(&b[18], date, 7);
  b[25] = r.flags;
  Both16(&b[28], 1);
  b[32] = (uint8_t)n;
  if (n)
    std::memcpy(&b[33], r.id.data(), n);
  if (!r.systemUse.empty())
    std::memcpy(&b[33 + n + pad], r.systemUse.data(), r.systemUse.size());
  return b;
}

BootEntry Boot(uint8_t mediaType, uint16_t sectorCount) {
  BootEntry e;
  e.mediaType = mediaType;
  e.sectorCount = sectorCount;
  return e;
}

// Grows the image to include the block and keeps what is already there. The pointer holds only
// until the next call that grows the vector.
uint8_t *Image::Block(uint32_t lba) {
  const size_t end = ((size_t)lba + 1) * kBlock;
  if (bytes.size() < end)
    bytes.resize(end, 0);
  return &bytes[(size_t)lba * kBlock];
}

void Image::Put(uint64_t offset, const void *data, size_t size) {
  if (bytes.size() < offset + size)
    bytes.resize(offset + size, 0);
  // With size 0 the data pointer may be null and offset may equal the vector's size, so neither is
  // touched.
  if (size)
    std::memcpy(&bytes[offset], data, size);
}

uint32_t Image::PutDirectory(uint32_t lba, const std::vector<Record> &records, bool straddle) {
  std::vector<std::vector<uint8_t>> encoded;
  for (const Record &r : records)
    encoded.push_back(EncodeRecord(r));
  const Packed p = Pack(encoded, straddle);
  // Touching the last block first makes the extent whole even where the records end early. Gaps
  // between records are not cleared, so an extent used before keeps its old bytes there.
  Block(lba + p.size / kBlock - 1);
  for (size_t i = 0; i < encoded.size(); i++)
    Put((uint64_t)lba * kBlock + p.offsets[i], encoded[i]);
  return p.size;
}

void Image::PutVolume(uint32_t lba, const VolumeFields &v) {
  uint8_t *b = Block(lba);
  std::memset(b, 0, kBlock);
  // Wide padding needs both type 2 and an escape sequence; a type 2 descriptor without one is
  // padded with plain spaces.
  const bool ucs2 = v.type == 2 && !v.escape.empty();
  b[0] = v.type;
  std::memcpy(b + 1, "CD001", 5);
  b[6] = v.version;
  b[7] = v.flags;
  Padded(b + 8, 32, v.systemId, ucs2);
  Padded(b + 40, 32, v.volumeId, ucs2);
  Both32(b + 80, v.spaceSize);
  std::memcpy(b + 88, v.escape.data(), v.escape.size() < 32 ? v.escape.size() : 32);
  Both16(b + 120, 1);
  Both16(b + 124, 1);
  Both16(b + 128, v.blockSize);
  Both32(b + 132, v.pathTableSize);
  // The L tables' locations are stored little-endian only and the M tables' big-endian only,
  // unlike the both-order fields around them.
  Le32(b + 140, v.lPathTable);
  Le32(b + 144, v.lOptPathTable);
  Be32(b + 148, v.mPathTable);
  Be32(b + 152, v.mOptPathTable);
  Record root = v.root;
  // A one-byte identifier makes the record 33 + 1 = 34 bytes, exactly the room the descriptor has
  // for it. The root should therefore carry no System Use.
  root.id = {0};
  const std::vector<uint8_t> rootBytes = EncodeRecord(root);
  std::memcpy(b + 156, rootBytes.data(), 34);
  PaddedText(b + 190, 128, v.volumeSetId);
  PaddedText(b + 318, 128, v.publisherId);
  PaddedText(b + 446, 128, v.preparerId);
  PaddedText(b + 574, 128, v.applicationId);
  PaddedText(b + 702, 37, v.copyrightId);
  PaddedText(b + 739, 37, v.abstractId);
  PaddedText(b + 776, 37, v.bibliographicId);
  Date17(b + 813, v.creation, v.creationOffset);
  Date17(b + 830, v.modification, 0);
  Date17(b + 847, v.expiration, 0);
  Date17(b + 864, v.effective, 0);
  b[881] = v.fileStructureVersion;
  std::memset(b + 883, ' ', 512);
}

void Image::PutBootRecord(uint32_t lba, uint32_t catalogLba, const std::string &systemId) {
  uint8_t *b = Block(lba);
  std::memset(b, 0, kBlock);
  std::memcpy(b + 1, "CD001", 5);
  b[6] = 1;
  // Unlike the volume descriptors' text, this identifier is padded with the zeros from the memset,
  // which also sets the type byte to 0.
  std::memcpy(b + 7, systemId.data(), systemId.size() < 32 ? systemId.size() : 32);
  Le32(b + 71, catalogLba);
}

void Image::PutBootCatalog(uint32_t lba, const BootEntry &e) {
  uint8_t *b = Block(lba);
  std::memset(b, 0, kBlock);
  b[0] = 1;
  std::memcpy(b + 4, "TEST", 4);
  b[30] = 0x55;
  b[31] = 0xAA;
  // The sixteen words of the validation entry must add up to 0 modulo 65536. The checksum's own
  // bytes are still zero here, so the rest sums to 0x43FD and 0xBC03 is stored.
  uint16_t sum = 0;
  for (int i = 0; i < 32; i += 2)
    sum = (uint16_t)(sum + (b[i] | b[i + 1] << 8));
  Le16(b + 28, (uint16_t)(0x10000 - sum));
  b[32] = e.indicator;
  b[33] = e.mediaType;
  Le16(b + 34, e.loadSegment);
  b[36] = e.systemType;
  Le16(b + 38, e.sectorCount);
  Le32(b + 40, e.loadRba);
}

void Image::PutTerminator(uint32_t lba) {
  uint8_t *b = Block(lba);
  std::memset(b, 0, kBlock);
  b[0] = 255;
  std::memcpy(b + 1, "CD001", 5);
  b[6] = 1;
}

void Image::PutTwoVolumesOneRoot(uint32_t rootLba, uint32_t rootLength, uint32_t spaceSize,
                                 const std::string &volumeId) {
  VolumeFields primary;
  primary.volumeId = Bytes(volumeId);
  primary.spaceSize = spaceSize;
  // The length is given explicitly because a "\0" literal alone would make an empty string.
  primary.root = DirRecord(std::string(1, '\0'), rootLba, rootLength);
  PutVolume(16, primary);
  VolumeFields joliet = primary;
  joliet.type = 2;
  joliet.escape = "%/E";
  joliet.volumeId = Ucs2Be(volumeId);
  PutVolume(17, joliet);
  PutTerminator(18);
}

std::vector<uint8_t> Image::Finish() const {
  // Pads a copy, so the image itself can still be written to afterwards.
  std::vector<uint8_t> out = bytes;
  out.resize(BlocksFor(out.size()) * (size_t)kBlock, 0);
  return out;
}

namespace {

struct Extent {
  uint32_t lba = 0, size = 0;
};

// Call AssignDirs for each tree, then AssignFiles, then WriteDirs. The maps are keyed by node
// address, so the Node tree must stay in place and unchanged through all passes.
class TreeLayout {
 public:
  TreeLayout(Image &image, uint32_t &next) : _image(image), _next(next) {}

  std::map<const Node *, Extent> primaryDirs, jolietDirs;
  std::map<const Node *, uint32_t> fileLba;

  void AssignDirs(const Node &d, bool joliet) {
    (joliet ? jolietDirs : primaryDirs)[&d] = {_next, 0};
    // Children have no extents yet and are encoded with zeros. That does not matter for the size,
    // since a record's length depends on its identifier and not on the numbers in it.
    const uint32_t size = Pack(Encode(d, nullptr, joliet), false).size;
    (joliet ? jolietDirs : primaryDirs)[&d].size = size;
    _next += size / kBlock;
    for (const Node &c : d.children)
      if (c.dir)
        AssignDirs(c, joliet);
  }

  void AssignFiles(const Node &d) {
    for (const Node &c : d.children) {
      if (c.dir) {
        AssignFiles(c);
      } else {
        // File data is stored once and both trees point to it. An empty file takes no blocks, so
        // the next file gets the same block number.
        fileLba[&c] = _next;
        _image.Put((uint64_t)_next * kBlock, c.data.data(), c.data.size());
        _next += BlocksFor(c.data.size());
      }
    }
  }

  void WriteDirs(const Node &d, const Node *parent, bool joliet, bool record, const std::string &path,
                 std::map<std::string, size_t> &offsets) {
    const std::vector<std::vector<uint8_t>> records = Encode(d, parent ? parent : &d, joliet);
    const Packed p = Pack(records, false);
    const Extent e = (joliet ? jolietDirs : primaryDirs)[&d];
    _image.Block(e.lba + e.size / kBlock - 1);
    for (size_t i = 0; i < records.size(); i++) {
      const size_t at = (size_t)e.lba * kBlock + p.offsets[i];
      _image.Put(at, records[i]);
      // Records 0 and 1 are the directory itself and its parent, so record 2 belongs to child 0.
      if (record && i >= 2) {
        const Node &c = d.children[i - 2];
        offsets[path + c.name] = at;
      }
    }
    for (const Node &c : d.children)
      if (c.dir)
        WriteDirs(c, &d, joliet, record, path + c.name + "/", offsets);
  }

  Record RecordOf(const Node &n, bool joliet) {
    Record r;
    r.id = joliet ? Ucs2Be(n.name) : Bytes(n.name);
    r.flags = (uint8_t)(n.flags | (n.dir ? 0x02 : 0));
    r.date = n.date;
    if (n.dir) {
      const auto &dirs = joliet ? jolietDirs : primaryDirs;
      // During AssignDirs a node may not be in the map yet; its extent and length then stay 0.
      const auto it = dirs.find(&n);
      if (it != dirs.end()) {
        r.extent = it->second.lba;
        r.length = it->second.size;
      }
    } else {
      const auto it = fileLba.find(&n);
      if (it != fileLba.end())
        r.extent = it->second;
      r.length = (uint32_t)n.data.size();
    }
    return r;
  }

 private:
  Image &_image;
  uint32_t &_next;

  std::vector<std::vector<uint8_t>> Encode(const Node &d, const Node *parent, bool joliet) {
    std::vector<std::vector<uint8_t>> out;
    // Self and parent records take date, flags and extent from the real nodes, and only the
    // identifier is replaced. Children follow in the order given, unsorted.
    Record self = RecordOf(d, joliet);
    self.id = {0};
    out.push_back(EncodeRecord(self));
    Record up = RecordOf(parent ? *parent : d, joliet);
    up.id = {1};
    out.push_back(EncodeRecord(up));
    for (const Node &c : d.children)
      out.push_back(EncodeRecord(RecordOf(c, joliet)));
    return out;
  }
};

}  // namespace

Built BuildImage(const Node &root, const Options &o) {
  Image image;
  Built built;
  // With Joliet and boot the blocks are 16 boot record, 17 primary, 18 Joliet, 19 terminator, 20
  // catalog, 21 to 24 path tables, and the root directory at 25. With neither, the root directory
  // is at 22.
  uint32_t next = 16;
  if (o.boot)
    built.bootRecordLba = next++;
  built.primaryLba = next++;
  if (o.joliet)
    built.jolietLba = next++;
  built.terminatorLba = next++;
  if (o.boot)
    built.catalogLba = next++;
  // Room for the path tables the descriptors point at, which nothing reads.
  next += 4;

  TreeLayout layout(image, next);
  layout.AssignDirs(root, false);
  if (o.joliet)
    layout.AssignDirs(root, true);
  layout.AssignFiles(root);
  BootEntry entry = o.bootEntry;
  if (o.boot && !o.bootData.empty()) {
    entry.loadRba = next;
    image.Put((uint64_t)next * kBlock, o.bootData.data(), o.bootData.size());
    next += BlocksFor(o.bootData.size());
  }
  // Offsets are recorded for one tree only, the Joliet one when present, because both would use
  // the same paths as keys.
  layout.WriteDirs(root, nullptr, false, !o.joliet, "", built.recordOffset);
  if (o.joliet)
    layout.WriteDirs(root, nullptr, true, true, "", built.recordOffset);
  // File data is not padded when stored, so this extends the image to the full block count given
  // as spaceSize.
  image.Block(next - 1);

  VolumeFields primary;
  primary.volumeId = Bytes(o.volumeId);
  primary.systemId = Bytes("LINUX");
  primary.spaceSize = next;
  primary.root = layout.RecordOf(root, false);
  image.PutVolume(built.primaryLba, primary);
  if (o.joliet) {
    VolumeFields joliet = primary;
    joliet.type = 2;
    joliet.escape = "%/E";
    joliet.systemId = Ucs2Be("LINUX");
    joliet.volumeId = Ucs2Be(o.jolietVolumeId.empty() ? o.volumeId : o.jolietVolumeId);
    joliet.root = layout.RecordOf(root, true);
    image.PutVolume(built.jolietLba, joliet);
  }
  if (o.boot) {
    image.PutBootRecord(built.bootRecordLba, built.catalogLba);
    image.PutBootCatalog(built.catalogLba, entry);
  }
  image.PutTerminator(built.terminatorLba);
  built.rootLba = o.joliet ? layout.jolietDirs[&root].lba : layout.primaryDirs[&root].lba;
  built.bytes = image.Finish();
  return built;
}

// Checking the field's last byte with at() makes an offset too near the end throw before anything
// is written.
void PatchBoth32(std::vector<uint8_t> &bytes, size_t offset, uint32_t value) { Both32(&bytes.at(offset + 7) - 7, value); }

void PatchBoth16(std::vector<uint8_t> &bytes, size_t offset, uint16_t value) { Both16(&bytes.at(offset + 3) - 3, value); }

bool WriteFile(const std::string &path, const std::vector<uint8_t> &bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  // If the open failed, the stream is already in a failed state, so this writes nothing and the
  // result is false.
  out.write(reinterpret_cast<const char *>(bytes.data()), (std::streamsize)bytes.size());
  return (bool)out;
}

}  // namespace iso_test
