/*
 * Runs two walks over the same image bytes and turns each into lines of text that can be compared.
 * One walk opens the reader with its tree and goes through the finished CDir nodes; the other
 * opens it without the tree and lets WalkRecordTree call a visitor. Both build their lines with
 * the same function, so a difference comes from the walks and not from formatting.
 */
#include "IsoWalkAgreement.h"

#include <cstring>

#include "Iso/IsoReader.h"
#include "Iso/IsoRecordTree.h"
#include "MemoryStream.h"

namespace iso_test {

namespace {

using namespace NArchive::NIso;

// The identifier goes last and is copied by length, so spaces or zero bytes in it stay part of the
// line.
std::string Line(UInt32 extent, UInt64 size, Byte flags, unsigned parts, const Byte *id, size_t idSize) {
  return std::to_string(extent) + " " + std::to_string(size) + " " + std::to_string(flags) + " " +
         std::to_string(parts) + " " + std::string(reinterpret_cast<const char *>(id), idSize);
}

// Each directory's children, then each subdirectory in turn: the order in
// which the walk read them.
void Trace(const CDir &dir, std::vector<std::string> &out) {
  for (unsigned i = 0; i < dir.Children.Size(); i++) {
    const CDir &c = dir.Children[i];
    out.push_back(Line(c.ExtentLocation, c.GetSize(), c.FileFlags, c.NumExtents(), c.FileId, c.FileId.Size()));
  }
  // A second loop, so that all of a directory's children are listed before any grandchild.
  // Recursing in the first loop would change the order and report differences that are not there.
  for (unsigned i = 0; i < dir.Children.Size(); i++)
    if (dir.Children[i].IsDir())
      Trace(dir.Children[i], out);
}

class TraceVisitor : public CRecordVisitor {
 public:
  std::vector<std::string> &out;
  explicit TraceVisitor(std::vector<std::string> &o) : out(o) {}
  void Directory(UInt64, const CDirRecords &dir, std::vector<UInt64> &) override {
    for (const CRecordRef &r : dir.Records) {
      UInt64 size = 0;
      for (unsigned k = 0; k < dir.NumExtents(r); k++)
        size = dir.GetExtent(r, k).Start + dir.GetExtent(r, k).Length;
      out.push_back(Line(r.ExtentLocation, size, r.FileFlags, dir.NumExtents(r), r.FileId, r.FileIdSize));
    }
  }
};

}  // namespace

WalkTrace ExportsWalkTrace(const std::vector<uint8_t> &bytes) {
  WalkTrace t;
  CRefPtr<IInStream> stream = new CMemoryInStream(bytes.data(), bytes.size());
  CVolumeReader reader;
  COpenOptions options;
  // Neither walk reads the boot catalog, so the comparison is about directories alone.
  options.ReadBootCatalog = false;
  if (reader.Open(stream, options) != S_OK) {
    t.failure = reader.Failure;
    return t;
  }
  Trace(reader.RootDir, t.records);
  return t;
}

WalkTrace RecordWalkTrace(const std::vector<uint8_t> &bytes) {
  WalkTrace t;
  CRefPtr<IInStream> stream = new CMemoryInStream(bytes.data(), bytes.size());
  CVolumeReader reader;
  COpenOptions options;
  // The reader only has to find the volume and its root here; the directories are read by
  // WalkRecordTree below.
  options.ReadTree = false;
  options.ReadBootCatalog = false;
  if (reader.Open(stream, options) != S_OK) {
    t.failure = reader.Failure;
    return t;
  }
  const CReadImageBytes read = [&bytes](UInt32 block, UInt32 offset, UInt32 length, Byte *out) {
    const uint64_t at = (uint64_t)block * NLayout::kBlockSize + offset;
    // The first test must come before the subtraction, which would otherwise wrap for a start past
    // the end. A read that ends exactly at the end is accepted.
    if (at > bytes.size() || bytes.size() - at < length)
      return false;
    std::memcpy(out, bytes.data() + at, length);
    return true;
  };
  TraceVisitor visitor(t.records);
  t.failure = WalkRecordTree(read, bytes.size(), reader.RootDir, 0, visitor);
  // A refused walk serves nothing, as the exports' refusal does.
  if (t.failure != FailReason::None)
    t.records.clear();
  return t;
}

std::string WalkDisagreement(const std::vector<uint8_t> &bytes) {
  const WalkTrace a = ExportsWalkTrace(bytes), b = RecordWalkTrace(bytes);
  if (a.failure != b.failure)
    return std::string("exports: ") + FailReasonText(a.failure) + ", record walk: " + FailReasonText(b.failure);
  // Compares only as far as the shorter list reaches; extra records in the longer one show up in
  // the count check after it.
  for (size_t i = 0; i < a.records.size() && i < b.records.size(); i++)
    if (a.records[i] != b.records[i])
      return "record " + std::to_string(i) + ": exports " + a.records[i] + ", record walk " + b.records[i];
  if (a.records.size() != b.records.size())
    return "exports " + std::to_string(a.records.size()) + " records, record walk " +
           std::to_string(b.records.size());
  return "";
}

}  // namespace iso_test
