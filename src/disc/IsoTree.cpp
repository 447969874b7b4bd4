// The ISO 9660 trees: the Joliet tree the exports serve, and the primary
// descriptor's tree, plain and with its Rock Ridge entries, each from the
// reader's records.
#include <cstring>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "../Iso/IsoReader.h"
#include "../Iso/IsoRecordTree.h"
#include "../Iso/RockRidge.h"
#include "DiscText.h"
#include "DiscTime.h"
#include "IsoNames.h"
#include "RockRidgeEntry.h"
#include "TreeBuild.h"

namespace disc {

namespace {

using namespace NArchive::NIso;

struct Walk {
  const CRecordRef *dir;
  EntryId id;
};

void FillVolumeInfo(TreeInfo &info, const CVolumeDescriptor &d, bool joliet) {
  auto text = [joliet](const Byte *p, size_t n) { return joliet ? FromJolietChars(p, n) : FromIsoChars(p, n); };
  info.label = text(d.VolumeId, sizeof d.VolumeId);
  info.volumeSet = text(d.VolumeSetId, sizeof d.VolumeSetId);
  info.applicationId = text(d.ApplicationId, sizeof d.ApplicationId);
  info.created = FromVolumeDate(d.CreationTime);
  info.modified = FromVolumeDate(d.ModificationTime);
}

// The Rock Ridge side of one walk: each record's System Use decoded, the
// relocated directories found by their extent.
class RockRidgeWalk {
 public:
  RockRidgeWalk(const std::shared_ptr<const ImageSource> &source, const CRecordTree &records,
                const RockRidgeDeclaration &declaration)
      : _source(source), _records(records), _skip(declaration.skip), _rootFields(declaration.root) {
    _budget.Remaining = source->Size();
    _read = [this](UInt32 block, UInt32 offset, UInt32 length, Byte *out) {
      return _source->ReadExactAt((uint64_t)block * NLayout::kBlockSize + offset, out, length);
    };
  }

  FailReason Failure() const { return _failure; }
  const CRockRidgeFields &RootFields() const { return _rootFields; }

  // False once any record failed: the whole tree is refused then.
  bool Decode(const CRecordRef &record, CRockRidgeFields &fields) {
    // The strings keep their room from record to record.
    std::string name = std::move(fields.Name), target = std::move(fields.SymlinkTarget);
    name.clear();
    target.clear();
    fields = CRockRidgeFields();
    fields.Name.swap(name);
    fields.SymlinkTarget.swap(target);
    const size_t size = record.SystemUseSize;
    if (size <= _skip)
      return true;
    const FailReason r =
        ParseSystemUse(record.SystemUse + _skip, size - _skip, _read, _source->Size(), fields, &_budget);
    if (r != FailReason::None) {
      _failure = r;
      return false;
    }
    return true;
  }

  // A directory that holds only relocated directories: RR_MOVED once its
  // contents are shown where they belong. Its first child decides cheaply
  // for every other directory.
  bool OnlyRelocated(const CRecordRef &dir) {
    if (dir.ChildCount == 0)
      return false;
    for (UInt32 i = 0; i < dir.ChildCount; i++)
      if (!Decode(_records.Nodes[dir.FirstChild + i], _scratch) || !_scratch.Relocated)
        return false;
    return true;
  }

  // The relocated directory a CL record stands for; null when none is
  // there or it was shown already (two CL records naming one directory
  // would make the tree a graph).
  const CRecordRef *Relocated(UInt32 block) {
    if (!_indexed) {
      _indexed = true;
      // In the order of the reader's own walk, so that of two records
      // naming one extent the same one is found.
      std::vector<const CRecordRef *> stack = {&_records.Nodes[0]};
      while (!stack.empty()) {
        const CRecordRef *d = stack.back();
        stack.pop_back();
        for (UInt32 i = 0; i < d->ChildCount; i++) {
          const CRecordRef &c = _records.Nodes[d->FirstChild + i];
          if (c.IsDir()) {
            _dirs.emplace(c.ExtentLocation, &c);
            stack.push_back(&c);
          }
        }
      }
    }
    const auto it = _dirs.find(block);
    if (it == _dirs.end() || !_shown.insert(block).second)
      return nullptr;
    return it->second;
  }

 private:
  std::shared_ptr<const ImageSource> _source;
  const CRecordTree &_records;
  Byte _skip;
  const CRockRidgeFields &_rootFields;
  CSuspBudget _budget;
  CReadImageBytes _read;
  FailReason _failure = FailReason::None;
  bool _indexed = false;
  std::unordered_map<UInt32, const CRecordRef *> _dirs;
  CRockRidgeFields _scratch;
  std::unordered_set<UInt32> _shown;
};

// A file recorded in several extents comes joined from the reader.
void AddFileData(TableTree &tree, EntryId id, const CRecordTree &records, const CRecordRef &file) {
  uint64_t size = 0;
  for (unsigned k = 0; k < records.NumExtents(file); k++) {
    const CExtentPart part = records.GetExtent(file, k);
    tree.AddPiece(Piece::Image, (uint64_t)part.Extent * NLayout::kBlockSize, part.Length);
    size += part.Length;
  }
  Entry &added = tree.At(id);
  added.size = size;
  // Files that share their first extent share their data.
  if (size > 0)
    added.dataKey = (uint64_t)file.ExtentLocation + 1;
}

// One walk for every ISO tree; rr is null for the plain ones. Null when a
// Rock Ridge record fails.
std::unique_ptr<TableTree> BuildTree(const std::shared_ptr<const ImageSource> &source, CRecordTree &records,
                                     TreeKind kind, RockRidgeWalk *rr, TreeInfo &info) {
  const bool joliet = kind == TreeKind::Joliet;
  auto tree = std::make_unique<TableTree>(kind, source, kind == TreeKind::Iso9660);
  tree->Reserve(records.Nodes.size(), records.Nodes.size());
  const CRecordRef &rootRecord = records.Nodes[0];
  Entry root;
  root.kind = EntryKind::Directory;
  root.modified = FromRecordingDate(rootRecord.RecordingTime);
  if (rr) {
    ApplyRockRidge(rr->RootFields(), root);
    root.name.clear();
    root.kind = EntryKind::Directory;
  }
  tree->Add(std::move(root));
  std::vector<Walk> stack;
  stack.push_back({&rootRecord, kRootId});
  CRockRidgeFields fields;
  std::vector<Walk> subdirs;
  while (!stack.empty()) {
    const Walk w = stack.back();
    stack.pop_back();
    subdirs.clear();
    for (UInt32 i = 0; i < w.dir->ChildCount; i++) {
      const CRecordRef &c = records.Nodes[w.dir->FirstChild + i];
      Entry e;
      e.parent = w.id;
      e.kind = c.IsDir() ? EntryKind::Directory : EntryKind::File;
      e.hidden = c.IsHidden();
      const CRecordRef *dated = &c;
      const CRecordRef *contents = c.IsDir() ? &c : nullptr;
      if (rr) {
        if (!rr->Decode(c, fields))
          return nullptr;
        if (fields.Relocated || (c.IsDir() && rr->OnlyRelocated(c)))
          continue;
        if (fields.HasChildLink) {
          contents = rr->Relocated(fields.ChildLinkBlock);
          if (!contents) {
            const std::string name = fields.HasName ? fields.Name : IsoPlainName(c.FileId, c.FileIdSize);
            info.skipped.push_back(tree->PathOf(tree->At(w.id)) + "/" + name +
                                   ": relocated directory missing or shown twice");
            continue;
          }
          // The relocated directory's own record holds its attributes; the
          // name is the one it has where it belongs.
          CRockRidgeFields moved;
          if (!rr->Decode(*contents, moved))
            return nullptr;
          if (fields.HasName) {
            moved.HasName = true;
            moved.Name = fields.Name;
          }
          fields = moved;
          e.kind = EntryKind::Directory;
          e.hidden = contents->IsHidden();
          dated = contents;
        }
        if (rr->Failure() != FailReason::None)
          return nullptr;
        ApplyRockRidge(fields, e);
        if (e.kind != EntryKind::Directory)
          contents = nullptr;
      }
      // The record's own name and date where Rock Ridge records none.
      if (e.name.empty())
        e.name = joliet ? JolietName(c.FileId, c.FileIdSize) : IsoPlainName(c.FileId, c.FileIdSize);
      if (!e.modified.valid)
        e.modified = FromRecordingDate(dated->RecordingTime);
      const EntryId id = tree->Add(std::move(e));
      if (contents)
        subdirs.push_back({contents, id});
      else if (tree->At(id).kind == EntryKind::File)
        AddFileData(*tree, id, records, c);
      if (rr && fields.HasZf)
        AttachZisofs(*tree, id, fields, info);
    }
    if (rr && rr->Failure() != FailReason::None)
      return nullptr;
    // Its records are done with, unless Rock Ridge may come back to them:
    // a relocation may name any directory, one already shown included.
    if (!rr && w.dir->Bytes < records.Extents.size())
      records.Extents[w.dir->Bytes].reset();
    // Depth first, children in recorded order.
    for (size_t k = subdirs.size(); k-- > 0;)
      stack.push_back(subdirs[k]);
  }
  info.entries = tree->Count() - 1;
  tree->Finish();
  return tree;
}

std::string Refusal(TreeKind kind, const char *why) { return std::string(TreeKindTitle(kind)) + ": " + why; }

}  // namespace

BuiltTree BuildIsoTree(const std::shared_ptr<const ImageSource> &source, TreeKind kind,
                       const RockRidgeDeclaration *rr) {
  BuiltTree built;
  TreeInfo &info = built.info;
  info.kind = kind;
  CVolumeReader reader;
  CMyComPtr<IInStream> stream(NewSourceStream(source));
  COpenOptions options;
  options.Tree = kind == TreeKind::Joliet ? ETreeSource::Exports : ETreeSource::Primary;
  // The records are walked here, into the table alone.
  options.ReadTree = false;
  options.ReadBootCatalog = false;
  if (kind == TreeKind::RockRidge) {
    info.revision = rr ? rr->revision : std::string();
    if (!rr || !rr->declared) {
      info.reason = Refusal(kind, "not declared on this image");
      return built;
    }
    if (rr->failure != FailReason::None) {
      info.reason = Refusal(kind, FailReasonText(rr->failure));
      return built;
    }
  }
  if (reader.Open(stream, options) != S_OK) {
    info.reason = Refusal(kind, reader.Failure == FailReason::None ? "the volume could not be read"
                                                                   : FailReasonText(reader.Failure));
    return built;
  }
  const CVolumeDescriptor &main = reader.VolumeDescriptors[(unsigned)reader.MainDescriptorIndex];
  CRecordTree records;
  const CReadImageBytes read = [&source](UInt32 block, UInt32 offset, UInt32 length, Byte *out) {
    return source->ReadExactAt((uint64_t)block * NLayout::kBlockSize + offset, out, length);
  };
  const FailReason walked = ReadRecordTree(read, reader.ImageSize, reader.RootDir, records);
  if (walked != FailReason::None) {
    info.reason = Refusal(kind, FailReasonText(walked));
    return built;
  }
  FillVolumeInfo(info, main, kind == TreeKind::Joliet);
  try {
    if (kind == TreeKind::RockRidge) {
      RockRidgeWalk walk(source, records, *rr);
      built.tree = BuildTree(source, records, kind, &walk, info);
      if (!built.tree)
        info.reason = Refusal(kind, FailReasonText(walk.Failure()));
    } else {
      built.tree = BuildTree(source, records, kind, nullptr, info);
    }
    info.served = built.tree != nullptr;
  } catch (const std::bad_alloc &) {
    built.tree.reset();
    info.reason = Refusal(kind, "out of memory");
  }
  return built;
}

}  // namespace disc
