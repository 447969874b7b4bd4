// The ISO 9660 trees: the Joliet tree the exports serve, and the primary
// descriptor's tree, plain and with its Rock Ridge entries, each from the
// reader's records.
#include <cstring>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "../Iso/IsoReader.h"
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
  CDir *dir;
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
  RockRidgeWalk(const std::shared_ptr<const ImageSource> &source, CDir &root,
                const RockRidgeDeclaration &declaration)
      : _source(source), _root(root), _skip(declaration.skip), _rootFields(declaration.root) {
    _budget.Remaining = source->Size();
    _read = [this](UInt32 block, UInt32 offset, UInt32 length, Byte *out) {
      return _source->ReadExactAt((uint64_t)block * NLayout::kBlockSize + offset, out, length);
    };
  }

  FailReason Failure() const { return _failure; }
  const CRockRidgeFields &RootFields() const { return _rootFields; }

  // False once any record failed: the whole tree is refused then.
  bool Decode(const CDir &record, CRockRidgeFields &fields) {
    // The strings keep their room from record to record.
    std::string name = std::move(fields.Name), target = std::move(fields.SymlinkTarget);
    name.clear();
    target.clear();
    fields = CRockRidgeFields();
    fields.Name.swap(name);
    fields.SymlinkTarget.swap(target);
    const size_t size = record.SystemUse.Size();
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
  bool OnlyRelocated(const CDir &dir) {
    if (dir.Children.Size() == 0)
      return false;
    CRockRidgeFields f;
    for (unsigned i = 0; i < dir.Children.Size(); i++)
      if (!Decode(dir.Children[i], f) || !f.Relocated)
        return false;
    return true;
  }

  // The relocated directory a CL record stands for; null when none is
  // there or it was shown already (two CL records naming one directory
  // would make the tree a graph).
  CDir *Relocated(UInt32 block) {
    if (!_indexed) {
      _indexed = true;
      std::vector<CDir *> stack = {&_root};
      while (!stack.empty()) {
        CDir *d = stack.back();
        stack.pop_back();
        for (unsigned i = 0; i < d->Children.Size(); i++)
          if (d->Children[i].IsDir()) {
            _dirs.emplace(d->Children[i].ExtentLocation, &d->Children[i]);
            stack.push_back(&d->Children[i]);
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
  CDir &_root;
  Byte _skip;
  const CRockRidgeFields &_rootFields;
  CSuspBudget _budget;
  CReadImageBytes _read;
  FailReason _failure = FailReason::None;
  bool _indexed = false;
  std::unordered_map<UInt32, CDir *> _dirs;
  std::unordered_set<UInt32> _shown;
};

// A file recorded in several extents comes joined from the reader.
void AddFileData(TableTree &tree, EntryId id, const CDir &file) {
  uint64_t size = 0;
  for (unsigned k = 0; k < file.NumExtents(); k++) {
    const CExtentPart part = file.GetExtent(k);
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
std::unique_ptr<TableTree> BuildTree(const std::shared_ptr<const ImageSource> &source, CVolumeReader &reader,
                                     TreeKind kind, RockRidgeWalk *rr, TreeInfo &info) {
  const bool joliet = kind == TreeKind::Joliet;
  auto tree = std::make_unique<TableTree>(kind, source, kind == TreeKind::Iso9660);
  size_t records = 1;
  for (std::vector<const CDir *> count = {&reader.RootDir}; !count.empty();) {
    const CDir *d = count.back();
    count.pop_back();
    records += d->Children.Size();
    for (unsigned i = 0; i < d->Children.Size(); i++)
      if (d->Children[i].IsDir())
        count.push_back(&d->Children[i]);
  }
  tree->Reserve(records, records);
  Entry root;
  root.kind = EntryKind::Directory;
  root.modified = FromRecordingDate(reader.RootDir.RecordingTime);
  if (rr) {
    ApplyRockRidge(rr->RootFields(), root);
    root.name.clear();
    root.kind = EntryKind::Directory;
  }
  tree->Add(std::move(root));
  std::vector<Walk> stack;
  stack.push_back({&reader.RootDir, kRootId});
  CRockRidgeFields fields;
  std::vector<Walk> subdirs;
  while (!stack.empty()) {
    const Walk w = stack.back();
    stack.pop_back();
    CObjectVector<CDir> &children = w.dir->Children;
    subdirs.clear();
    for (unsigned i = 0; i < children.Size(); i++) {
      const CDir &c = children[i];
      Entry e;
      e.parent = w.id;
      e.kind = c.IsDir() ? EntryKind::Directory : EntryKind::File;
      e.hidden = c.IsHidden();
      const CDir *dated = &c;
      CDir *contents = c.IsDir() ? &children[i] : nullptr;
      if (rr) {
        if (!rr->Decode(c, fields))
          return nullptr;
        if (fields.Relocated || (c.IsDir() && rr->OnlyRelocated(c)))
          continue;
        if (fields.HasChildLink) {
          contents = rr->Relocated(fields.ChildLinkBlock);
          if (!contents) {
            const std::string name = fields.HasName ? fields.Name : IsoPlainName(c.FileId, c.FileId.Size());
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
        e.name = joliet ? JolietName(c.FileId, c.FileId.Size()) : IsoPlainName(c.FileId, c.FileId.Size());
      if (!e.modified.valid)
        e.modified = FromRecordingDate(dated->RecordingTime);
      const EntryId id = tree->Add(std::move(e));
      if (contents)
        subdirs.push_back({contents, id});
      else if (tree->At(id).kind == EntryKind::File)
        AddFileData(*tree, id, c);
      if (rr && fields.HasZf)
        AttachZisofs(*tree, id, fields, info);
      // A file's record is done with once its entry stands; freed now, its
      // bytes serve the names that follow instead of fresh pages.
      if (!c.IsDir()) {
        children[i].FileId.Free();
        children[i].SystemUse.Free();
      }
    }
    if (rr && rr->Failure() != FailReason::None)
      return nullptr;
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
  auto held = std::make_shared<CVolumeReader>();
  CVolumeReader &reader = *held;
  CMyComPtr<IInStream> stream(NewSourceStream(source));
  COpenOptions options;
  options.Tree = kind == TreeKind::Joliet ? ETreeSource::Exports : ETreeSource::Primary;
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
  FillVolumeInfo(info, main, kind == TreeKind::Joliet);
  try {
    if (kind == TreeKind::RockRidge) {
      RockRidgeWalk walk(source, reader.RootDir, *rr);
      built.tree = BuildTree(source, reader, kind, &walk, info);
      if (!built.tree)
        info.reason = Refusal(kind, FailReasonText(walk.Failure()));
    } else {
      built.tree = BuildTree(source, reader, kind, nullptr, info);
    }
    info.served = built.tree != nullptr;
    if (info.served) {
      reader.Stream.Release();
      built.readerModel = held;
    }
  } catch (const std::bad_alloc &) {
    built.tree.reset();
    info.reason = Refusal(kind, "out of memory");
  }
  return built;
}

}  // namespace disc
