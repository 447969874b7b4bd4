// zisofs files of a Rock Ridge tree, served inflated.
#include <cstring>

#include "RockRidgeEntry.h"
#include "Zisofs.h"

namespace disc {

using namespace NArchive::NIso;

namespace {

const char kZisofsAlgorithm[] = "pz";

// Serves one entry's inflated bytes. It keeps a reference to the tree, so the tree must outlive
// it, and _file is written only by Open, which must succeed before the first Read.
class ZisofsDecoder : public DataDecoder {
 public:
  explicit ZisofsDecoder(const TableTree &tree) : _tree(tree) {}
  ReadCompressedBytes Reader(EntryId id) const {
    // The callback captures this, so it must not outlive the decoder; Open and Read each build one
    // just for the length of their call.
    return [this, id](uint64_t offset, void *out, size_t count) {
      // A short read counts as a failure: 10 bytes for a count of 16 gives false.
      return _tree.ReadStored(id, offset, out, count, nullptr) == (int64_t)count;
    };
  }
  FailReason Open(EntryId id, uint64_t storedSize) { return OpenZisofs(Reader(id), storedSize, _file); }
  uint64_t Size() const { return _file.size; }
  uint64_t TableBytes() const { return _file.pointers.size() * sizeof(_file.pointers[0]); }

  int64_t Read(EntryId id, uint64_t offset, void *buffer, size_t count, std::string *reason) const override {
    size_t copied = 0;
    const FailReason r = ReadZisofs(_file, Reader(id), offset, buffer, count, &copied);
    if (r != FailReason::None) {
      if (reason)
        *reason = std::string("zisofs: ") + FailReasonText(r);
      return -1;
    }
    return (int64_t)copied;
  }

 private:
  const TableTree &_tree;
  ZisofsFile _file;
};

// A file whose compressed form is damaged: listed, but every read says why.
class RefusedData : public DataDecoder {
 public:
  explicit RefusedData(FailReason why) : _why(why) {}
  int64_t Read(EntryId, uint64_t, void *, size_t, std::string *reason) const override {
    if (reason)
      *reason = std::string("zisofs: ") + FailReasonText(_why);
    return -1;
  }

 private:
  FailReason _why;
};

}  // namespace

void AttachZisofs(TableTree &tree, EntryId id, const CRockRidgeFields &fields, TreeInfo &info) {
  Entry &e = tree.At(id);
  // Other algorithms are served as recorded: their bytes are still the file.
  if (e.kind != EntryKind::File || std::strcmp(fields.ZfAlgorithm, kZisofsAlgorithm) != 0)
    return;
  auto decoder = std::make_unique<ZisofsDecoder>(tree);
  // e.size still holds the recorded, compressed size here, which is what Open needs; it is
  // replaced only afterwards.
  const FailReason r = decoder->Open(id, e.size);
  if (r != FailReason::None) {
    info.skipped.push_back(tree.PathOf(e) + ": zisofs " + FailReasonText(r) + "; its reads fail");
    // No size could be decoded from the file, so the one in the ZF entry is listed instead.
    e.size = fields.ZfUncompressedSize;
    tree.SetDecoder(id, std::make_unique<RefusedData>(r));
    return;
  }
  e.size = decoder->Size();
  // Must come before the move below, which empties decoder. A 1 MiB file in 32 KiB blocks has 33
  // pointers, so its table adds 132 bytes.
  tree.Charge(sizeof(ZisofsDecoder) + decoder->TableBytes());
  tree.SetDecoder(id, std::move(decoder));
}

}  // namespace disc
