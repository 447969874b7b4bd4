// Reading the directory hierarchy for the exports: the record walk of
// IsoRecordTree.h, which the view uses too, with a visitor that builds the
// reader's tree as each directory comes.
#include <cstdint>

#include "../stream/StreamUtils.h"
#include "IsoReader.h"
#include "IsoRecordTree.h"

namespace NArchive {
namespace NIso {

using namespace NLayout;

namespace {

// Each directory's tag is its node; the records become its children, with
// their identifiers kept in the tree's store.
class CTreeBuilder : public CRecordVisitor {
  CFileIdStore &_ids;

 public:
  explicit CTreeBuilder(CFileIdStore &ids) : _ids(ids) {}

  static UInt64 TagOf(CDir &d) { return (UInt64)(uintptr_t)&d; }

  void Directory(UInt64 tag, const CDirRecords &dir, std::vector<UInt64> &tags) override {
    CDir &d = *reinterpret_cast<CDir *>((uintptr_t)tag);
    d.Children.Reserve((unsigned)dir.Records.size());
    for (size_t i = 0; i < dir.Records.size(); i++) {
      const CRecordRef &r = dir.Records[i];
      CDir &node = d.Children.AddNew();
      static_cast<CRecordFields &>(node) = r;
      node.FileId.Share(_ids.Keep(r.FileId, r.FileIdSize), r.FileIdSize);
      for (UInt32 k = 0; k < r.PartCount; k++)
        node.Parts.Add(dir.Parts[r.FirstPart + k]);
      if (node.IsDir())
        tags[i] = TagOf(node);
    }
  }
};

}  // namespace

FailReason CVolumeReader::ReadDirectory(CDir &root) {
  // Through the stream, one seek and one read per directory extent.
  const CReadImageBytes read = [this](UInt32 block, UInt32 offset, UInt32 length, Byte *out) {
    size_t size = length;
    return Stream->Seek((Int64)((UInt64)block * kBlockSize + offset), NPlatform::kFileBegin, nullptr) == S_OK &&
           ReadUpTo(Stream, out, &size) == S_OK && size == length;
  };
  CTreeBuilder builder(_ids);
  return WalkRecordTree(read, ImageSize, root, CTreeBuilder::TagOf(root), builder);
}

}  // namespace NIso
}  // namespace NArchive
