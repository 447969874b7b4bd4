/*
 * Turns a file's image pieces into runs of sectors and reads across them as one stretch of payload
 * bytes. AttachForm2 vets the pieces, builds the decoder, takes the entry's size from it and hands
 * it to the tree. The decoder shares ownership of the source and keeps no state between reads.
 */
#include "Form2Files.h"

#include <cstring>

#include "../common/ByteOrder.h"
#include "DiscLayout.h"

namespace disc {

namespace {

const uint64_t kBlock = 2048;

class Form2Decoder : public DataDecoder {
  struct Run {
    uint32_t block;
    uint64_t sectors;
  };
  std::shared_ptr<const ImageSource> _source;
  std::vector<Run> _runs;

 public:
  Form2Decoder(std::shared_ptr<const ImageSource> source, const std::vector<Piece> &pieces)
      : _source(std::move(source)) {
    // Lengths round up to whole sectors: 5000 bytes make 3, served as 3 x 2324 = 6972.
    for (const Piece &p : pieces)
      _runs.push_back(Run{(uint32_t)(p.at / kBlock), (p.length + kBlock - 1) / kBlock});
  }
  uint64_t Size() const {
    uint64_t n = 0;
    for (const Run &r : _runs)
      n += r.sectors * kForm2Payload;
    return n;
  }
  int64_t Read(EntryId, uint64_t offset, void *buffer, size_t count, std::string *reason) const override {
    uint8_t *out = static_cast<uint8_t *>(buffer);
    size_t done = 0;
    int64_t damaged = -1;
    uint64_t start = 0;
    // start is the file position where the run begins. With runs of 2 and 3 sectors, offset 5000
    // passes the first (end 4648) and reads from 352 within the second.
    for (const Run &r : _runs) {
      const uint64_t end = start + r.sectors * kForm2Payload;
      if (done < count && offset + done < end) {
        const uint64_t within = offset + done - start;
        const size_t n = (size_t)std::min<uint64_t>(count - done, end - offset - done);
        int64_t bad = -1;
        const int64_t got = _source->ReadPayload(r.block, within, out + done, n, &bad);
        if (bad >= 0 && damaged < 0)
          damaged = bad;
        // Bytes already copied are still returned, with the reason set; -1 means that nothing was
        // read.
        if (got < (int64_t)n) {
          if (reason)
            *reason = "the file's sectors lie beyond the end of the image";
          return done > 0 || got > 0 ? (int64_t)done + std::max<int64_t>(got, 0) : -1;
        }
        done += n;
      }
      start = end;
    }
    if (damaged >= 0 && reason)
      *reason = "damaged sector at block " + std::to_string(damaged);
    return (int64_t)done;
  }
};

}  // namespace

bool IsForm2Record(const Byte *su, size_t size) {
  return size >= kXaRecordSize && std::memcmp(su + kXaSignature, kXaSignatureBytes, 2) == 0 &&
         (GetBe16(su + kXaAttributes) & kXaForm2) != 0;
}

void AttachForm2(TableTree &tree, EntryId id, const std::shared_ptr<const ImageSource> &source,
                 const std::vector<Piece> &pieces) {
  if (!source->HoldsForm2() || pieces.empty())
    return;
  // Checked before the entry changes: the decoder divides positions by the block size, which would
  // drop a remainder.
  for (const Piece &p : pieces)
    if (p.kind != Piece::Image || p.at % kBlock != 0)
      return;
  auto decoder = std::make_unique<Form2Decoder>(source, pieces);
  tree.At(id).size = decoder->Size();
  tree.SetDecoder(id, std::move(decoder));
}

}  // namespace disc
