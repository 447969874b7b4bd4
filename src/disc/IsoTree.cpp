// The ISO 9660 trees: the Joliet tree the exports serve, and the primary
// descriptor's tree, plain and with its Rock Ridge entries, each from the
// reader's records.
#include <algorithm>
#include <cstring>
#include <unordered_set>
#include <vector>

#include "../Iso/IsoDecode.h"
#include "../Iso/IsoReader.h"
#include "../Iso/IsoRecordTree.h"
#include "../Iso/RockRidge.h"
#include "../common/Utf8.h"
#include "DiscText.h"
#include "Form2Files.h"
#include "DiscTime.h"
#include "IsoNames.h"
#include "RockRidgeEntry.h"
#include "TreeBuild.h"

namespace disc {

using source::NewSourceStream;

namespace {

using namespace NArchive::NIso;

void FillVolumeInfo(TreeInfo &info, const CVolumeDescriptor &d, bool joliet) {
  auto text = [joliet](const Byte *p, size_t n) { return joliet ? FromJolietChars(p, n) : FromIsoChars(p, n); };
  info.label = text(d.VolumeId, sizeof d.VolumeId);
  info.volumeSet = text(d.VolumeSetId, sizeof d.VolumeSetId);
  info.applicationId = text(d.ApplicationId, sizeof d.ApplicationId);
  info.created = FromVolumeDate(d.CreationTime);
  info.modified = FromVolumeDate(d.ModificationTime);
}

// What a directory's records go under, as the walk hands it back: the
// entry's id + 1, or 0 for records not shown (a relocated directory where
// it was moved to, the contents of RR_MOVED).
const UInt64 kIdMask = 0xFFFFFFFFu;
// The directory's own records are not shown: a relocation record (its
// index + 1 in the tag), or a directory record that Rock Ridge made
// something else (its entry). Only RR_MOVED's rule looks at them.
const UInt64 kElsewhere = (UInt64)1 << 32;
const UInt64 kRelocationRecord = (UInt64)1 << 33;
// The contents of a relocated directory, where it belongs: RR_MOVED's rule
// does not apply to the directory itself.
const UInt64 kRelocationTarget = (UInt64)1 << 34;

UInt64 TagOf(EntryId id) { return (UInt64)id + 1; }

// A CL record, shown once its directory is known.
struct Relocation {
  EntryId id = 0;
  UInt32 block = 0;
  bool hasName = false;
  std::string name;       // the record's NM
  std::string plainName;  // its identifier
  std::vector<CExtentPart> extents;
  UInt32 firstExtent = 0;
  bool cancelled = false;
};

// A directory record, found again by its extent.
struct DirRecordAt {
  UInt32 extent;
  UInt32 order;
  UInt64 position;
  Byte length;
  bool operator<(const DirRecordAt &o) const { return extent != o.extent ? extent < o.extent : order < o.order; }
};

// Builds a tree's entries as the walk hands over each directory; for Rock
// Ridge, decodes each record's System Use on the way and shows the
// relocated directories where they belong once the walk is done.
class IsoBuilder : public CRecordVisitor {
 public:
  IsoBuilder(const std::shared_ptr<const ImageSource> &source, TreeKind kind, const RockRidgeDeclaration *rr,
             TableTree &tree, TreeInfo &info)
      : _source(source), _joliet(kind == TreeKind::Joliet), _rr(rr), _tree(tree), _info(info),
        _plain(kind == TreeKind::Iso9660) {
    _budget.Remaining = source->Size();
    _read = [this](UInt32 block, UInt32 offset, UInt32 length, Byte *out) { return Read(block, offset, length, out); };
  }

  const CReadImageBytes &Reader() const { return _read; }
  FailReason Failure() const { return _failure; }

  void AddRoot(const CRecordFields &rootRecord) {
    Entry root;
    root.kind = EntryKind::Directory;
    root.modified = FromRecordingDate(rootRecord.RecordingTime);
    if (_rr) {
      ApplyRockRidge(_rr->root, root, _tree);
      root.name = Text();
      root.kind = EntryKind::Directory;
    }
    _tree.Add(std::move(root));
  }

  void Directory(UInt64 tag, const CDirRecords &dir, std::vector<UInt64> &tags) override {
    if (_failure != FailReason::None || _tree.OverMemory())
      return;
    if (_rr && _mainWalk)
      for (const CRecordRef &c : dir.Records)
        if (c.IsDir())
          _dirs.push_back({c.ExtentLocation, (UInt32)_dirs.size(), c.Position, c.Length});
    if ((tag & kIdMask) == 0)
      return;
    if (tag & kElsewhere) {
      // RR_MOVED's rule alone: a directory record that holds only
      // relocated directories is not shown.
      if (_rr && OnlyRelocated(dir)) {
        if (tag & kRelocationRecord) {
          Relocation &r = _relocations[(size_t)(tag & kIdMask) - 1];
          r.cancelled = true;
          _tree.Remove(r.id);
        } else {
          _tree.Remove((EntryId)((tag & kIdMask) - 1));
        }
      }
      return;
    }
    const EntryId dirId = (EntryId)((tag & kIdMask) - 1);
    size_t relocated = 0;
    for (size_t i = 0; i < dir.Records.size(); i++) {
      const CRecordRef &c = dir.Records[i];
      if (_rr) {
        if (!Decode(c, _fields))
          return;
        if (_fields.Relocated) {
          relocated++;
          continue;
        }
        if (_fields.HasChildLink) {
          AddRelocation(dir, c, dirId);
          if (c.IsDir())
            tags[i] = (UInt64)_relocations.size() | kElsewhere | kRelocationRecord;
          continue;
        }
      }
      Entry &e = _tree.NewEntry(dirId);
      const EntryId id = e.id;
      e.kind = c.IsDir() ? EntryKind::Directory : EntryKind::File;
      e.hidden = c.IsHidden();
      if (_rr)
        ApplyRockRidge(_fields, e, _tree);
      // The record's own name and date where Rock Ridge records none.
      if (e.name.empty()) {
        if (_joliet)
          AssignJolietName(_name, c.FileId, c.FileIdSize);
        else
          AssignIsoPlainName(_name, c.FileId, c.FileIdSize);
        e.name = _tree.Keep(_name);
      }
      if (!e.modified.valid)
        e.modified = Dated(c.RecordingTime);
      const EntryKind kind = e.kind;
      if (c.IsDir())
        tags[i] = TagOf(id) | (kind == EntryKind::Directory ? 0 : kElsewhere);
      if (kind == EntryKind::File) {
        AddFileData(id, dir, c);
        uint32_t version = 0;
        if (_plain && VersionOf(std::string_view((const char *)c.FileId, c.FileIdSize), version)) {
          _versionsDiffer = _versionsDiffer || (!_versioned.empty() && _versioned[0].version != version);
          _versioned.push_back({id, version});
        }
      }
      if (_rr && _fields.HasZf)
        AttachZisofs(_tree, id, _fields, _info);
    }
    if (_rr && !(tag & kRelocationTarget) && dirId != kRootId && relocated > 0 && relocated == dir.Records.size())
      _tree.Remove(dirId);
    // Versions all alike (;1 throughout, the rule) keep nothing apart.
    if (_versioned.size() > 1 && _versionsDiffer)
      KeepVersionsApart();
    _versioned.clear();
    _versionsDiffer = false;
  }

  // After a walk that went through: each relocated directory shown where
  // its CL record stands, in the order they were met. False when a record
  // failed.
  bool Resolve() {
    _mainWalk = false;
    if (_relocations.empty() || _failure != FailReason::None)
      return _failure == FailReason::None;
    std::sort(_dirs.begin(), _dirs.end());
    for (size_t k = 0; k < _relocations.size() && _failure == FailReason::None; k++) {
      if (_relocations[k].cancelled)
        continue;
      // Two CL records naming one directory would make the tree a graph.
      const DirRecordAt *at = FindDir(_relocations[k].block);
      if (!at || !_shown.insert(_relocations[k].block).second) {
        const Relocation &r = _relocations[k];
        const Entry &e = _tree.At(r.id);
        _info.skipped.push_back(_tree.PathOf(_tree.At(e.parent)) + "/" + (r.hasName ? r.name : r.plainName) +
                                ": relocated directory missing or shown twice");
        _tree.Remove(r.id);
        continue;
      }
      Show(k, *at);
    }
    return _failure == FailReason::None;
  }

 private:
  // Continuation areas lie side by side in a few blocks: those are read
  // once, not once for every record.
  bool Read(UInt32 block, UInt32 offset, UInt32 length, Byte *out) {
    const uint64_t at = (uint64_t)block * NLayout::kBlockSize;
    if ((uint64_t)offset + length > NLayout::kBlockSize || at + NLayout::kBlockSize > _source->Size())
      return ReadAlong(at + offset, length, out);
    BlockCopy *hit = nullptr;
    for (BlockCopy &b : _blocks)
      if (b.held && b.block == block)
        hit = &b;
    if (!hit) {
      hit = &NextCopy();
      if (!_source->ReadExactAt(at, hit->bytes, sizeof hit->bytes))
        return false;
      hit->block = block;
      hit->held = true;
    }
    std::memcpy(out, hit->bytes + offset, length);
    return true;
  }

  // Mastering tools often put a directory's continuation areas in the
  // block just after its extent: that block comes along with the extent's
  // read and is kept with the others, which saves a read per directory.
  bool ReadAlong(uint64_t at, UInt32 length, Byte *out) {
    const uint64_t kBlock = NLayout::kBlockSize;
    if (at % kBlock != 0 || length % kBlock != 0 || length > kMaxAlong || at + length + kBlock > _source->Size())
      return _source->ReadExactAt(at, out, length);
    if (_along.size() < (size_t)length + kBlock)
      _along.resize((size_t)length + kBlock);
    // The block along may be unreadable where the extent is not.
    if (!_source->ReadExactAt(at, _along.data(), (size_t)length + kBlock))
      return _source->ReadExactAt(at, out, length);
    std::memcpy(out, _along.data(), length);
    BlockCopy &b = NextCopy();
    std::memcpy(b.bytes, _along.data() + length, sizeof b.bytes);
    b.block = (UInt32)((at + length) / kBlock);
    b.held = true;
    return true;
  }

  // False once any record failed: the whole tree is refused then.
  bool Decode(const CRecordRef &record, CRockRidgeFields &fields) {
    fields.Clear();
    const size_t size = record.SystemUseSize;
    if (size <= _rr->skip)
      return true;
    const FailReason r = ParseSystemUse(record.SystemUse + _rr->skip, size - _rr->skip, _read, _source->Size(),
                                        fields, &_budget, &_times, true);
    if (r != FailReason::None) {
      _failure = r;
      return false;
    }
    return true;
  }

  // Whether every record is a relocated directory; its first record
  // decides cheaply for every other directory.
  bool OnlyRelocated(const CDirRecords &dir) {
    if (dir.Records.empty())
      return false;
    for (const CRecordRef &c : dir.Records)
      if (!Decode(c, _scratch) || !_scratch.Relocated)
        return false;
    return true;
  }

  // Files of one directory recorded under one name in several versions
  // (FOO.TXT;1, FOO.TXT;2): the highest keeps the plain name, as readers
  // show it; each other one is named with its version, so that all can be
  // listed, read and extracted apart.
  void KeepVersionsApart() {
    std::sort(_versioned.begin(), _versioned.end(), [this](const Versioned &a, const Versioned &b) {
      const Text &x = _tree.At(a.id).name, &y = _tree.At(b.id).name;
      return x != y ? x < y : a.version > b.version;
    });
    std::vector<Versioned> heads;
    for (size_t i = 0; i < _versioned.size();) {
      const Text name = _tree.At(_versioned[i].id).name;
      size_t end = i + 1;
      while (end < _versioned.size() && _tree.At(_versioned[end].id).name == name)
        end++;
      // Records of one version alike (a file in extents not joined) stay
      // as they are, beside the head.
      const uint32_t headVersion = _versioned[i].version;
      if (_versioned[end - 1].version != headVersion) {
        heads.push_back(_versioned[i]);
        for (size_t k = i + 1; k < end; k++)
          if (_versioned[k].version != headVersion)
            _tree.At(_versioned[k].id).name = _tree.Keep(name.str() + ";" + std::to_string(_versioned[k].version));
      }
      i = end;
    }
    std::sort(heads.begin(), heads.end(), [](const Versioned &a, const Versioned &b) { return a.id < b.id; });
    for (const Versioned &head : heads)
      _tree.SetHeadVersion(head.id, head.version);
  }

  // One conversion for the run of records that share a date.
  Time Dated(const CRecordingDateTime &date) {
    if (!_lastDateSet || std::memcmp(&date, &_lastDate, sizeof date) != 0) {
      _lastDate = date;
      _lastDateSet = true;
      _lastTime = FromRecordingDate(date);
    }
    return _lastTime;
  }

  // A file recorded in several extents comes joined from the walk.
  void AddFileData(EntryId id, const CDirRecords &dir, const CRecordRef &file) {
    uint64_t size = 0;
    const bool form2 = _source->HoldsForm2() && IsForm2Record(file.SystemUse, file.SystemUseSize);
    if (form2)
      _form2.clear();
    for (unsigned k = 0; k < dir.NumExtents(file); k++) {
      const CExtentPart part = dir.GetExtent(file, k);
      _tree.AddPiece(id, Piece::Image, (uint64_t)part.Extent * NLayout::kBlockSize, part.Length);
      if (form2)
        _form2.push_back(Piece{Piece::Image, (uint64_t)part.Extent * NLayout::kBlockSize, part.Length});
      size += part.Length;
    }
    SetData(id, size, file.ExtentLocation);
    if (form2)
      AttachForm2(_tree, id, _source, _form2);
  }

  void SetData(EntryId id, uint64_t size, UInt32 firstExtent) {
    Entry &added = _tree.At(id);
    added.size = size;
    // Files that share their first extent share their data.
    if (size > 0)
      _tree.SetDataKey(added, (uint64_t)firstExtent + 1);
  }

  void AddRelocation(const CDirRecords &dir, const CRecordRef &c, EntryId parent) {
    Relocation r;
    r.block = _fields.ChildLinkBlock;
    r.hasName = _fields.HasName;
    if (r.hasName)
      r.name = utf8::ValidOrLatin1(_fields.NameText());
    r.plainName = IsoPlainName(c.FileId, c.FileIdSize);
    for (unsigned k = 0; k < dir.NumExtents(c); k++)
      r.extents.push_back(dir.GetExtent(c, k));
    r.firstExtent = c.ExtentLocation;
    Entry &e = _tree.NewEntry(parent);
    e.kind = EntryKind::Directory;
    e.hidden = c.IsHidden();
    r.id = e.id;
    _relocations.push_back(std::move(r));
  }

  const DirRecordAt *FindDir(UInt32 block) const {
    const auto it = std::lower_bound(_dirs.begin(), _dirs.end(), DirRecordAt{block, 0, 0, 0});
    return it != _dirs.end() && it->extent == block ? &*it : nullptr;
  }

  // The relocated directory's own record holds its attributes; the name is
  // the one it has where it belongs.
  void Show(size_t k, const DirRecordAt &at) {
    Byte bytes[256];
    CRecordRef target;
    if (!_source->ReadExactAt(at.position, bytes, at.length)) {
      _failure = FailReason::ReadError;
      return;
    }
    _failure = DecodeRecordFields(bytes, at.length, target);
    if (_failure != FailReason::None)
      return;
    target.SystemUse = bytes + target.SystemUseOffset;
    CRockRidgeFields moved;
    if (!Decode(target, moved))
      return;
    const Relocation &r = _relocations[k];
    if (r.hasName) {
      moved.HasName = true;
      moved.Name = r.name;
      moved.NameInField = std::string_view();
    }
    const EntryId id = r.id;
    Entry &e = _tree.At(id);
    e.kind = EntryKind::Directory;
    e.hidden = target.IsHidden();
    ApplyRockRidge(moved, e, _tree);
    if (e.name.empty())
      e.name = _tree.Keep(r.plainName);
    if (!e.modified.valid)
      e.modified = FromRecordingDate(target.RecordingTime);
    if (e.kind == EntryKind::Directory) {
      WalkContents(target.ExtentLocation, target.DataLength, TagOf(id) | kRelocationTarget);
    } else if (e.kind == EntryKind::File) {
      uint64_t size = 0;
      for (const CExtentPart &part : r.extents) {
        _tree.AddPiece(id, Piece::Image, (uint64_t)part.Extent * NLayout::kBlockSize, part.Length);
        size += part.Length;
      }
      SetData(id, size, r.firstExtent);
    }
    if (moved.HasZf)
      AttachZisofs(_tree, id, moved, _info);
  }

  // A relocated directory's contents, read again from the image: the walk
  // read them where they were moved to, within its bounds.
  void WalkContents(UInt32 extent, UInt32 length, UInt64 tag) {
    struct Pending {
      UInt32 extent, length;
      UInt64 tag;
    };
    std::vector<Pending> stack = {{extent, length, tag}};
    CDirRecords dir;
    std::vector<UInt64> tags;
    while (!stack.empty() && _failure == FailReason::None) {
      const Pending p = stack.back();
      stack.pop_back();
      const FailReason read = ReadDirRecords(_read, _source->Size(), p.extent, p.length, dir);
      if (read != FailReason::None) {
        _failure = read;
        return;
      }
      tags.assign(dir.Records.size(), 0);
      Directory(p.tag, dir, tags);
      // Depth first, subdirectories in recorded order.
      for (size_t i = dir.Records.size(); i-- > 0;)
        if (tags[i] != 0)
          stack.push_back({dir.Records[i].ExtentLocation, dir.Records[i].DataLength, tags[i]});
    }
  }

  struct BlockCopy {
    bool held = false;
    UInt32 block = 0;
    Byte bytes[NLayout::kBlockSize];
  };
  static const unsigned kBlockCopies = 4;
  // The copy held longest, emptied for another block.
  BlockCopy &NextCopy() {
    BlockCopy &b = _blocks[_nextBlock];
    _nextBlock = (_nextBlock + 1) % kBlockCopies;
    b.held = false;
    return b;
  }
  // Extents up to this long take the next block along.
  static const UInt32 kMaxAlong = 64 << 10;

  std::shared_ptr<const ImageSource> _source;
  BlockCopy _blocks[kBlockCopies];
  std::vector<Byte> _along;  // an extent and the block after it
  std::vector<Piece> _form2;  // the pieces of a Form 2 file being added
  unsigned _nextBlock = 0;
  bool _joliet;
  const RockRidgeDeclaration *_rr;
  TableTree &_tree;
  TreeInfo &_info;
  CSuspBudget _budget;
  CRrTimeCache _times;
  CReadImageBytes _read;
  FailReason _failure = FailReason::None;
  CRockRidgeFields _fields, _scratch;
  std::string _name;
  bool _mainWalk = true;
  std::vector<DirRecordAt> _dirs;
  // The plain tree's files of the directory at hand and their versions.
  struct Versioned {
    EntryId id;
    uint32_t version;
  };
  const bool _plain;
  std::vector<Versioned> _versioned;
  bool _versionsDiffer = false;
  std::vector<Relocation> _relocations;
  std::unordered_set<UInt32> _shown;
  CRecordingDateTime _lastDate = {};
  bool _lastDateSet = false;
  Time _lastTime;
};

std::string Refusal(TreeKind kind, const char *why) { return std::string(TreeKindTitle(kind)) + ": " + why; }

}  // namespace

BuiltTree BuildIsoTree(const std::shared_ptr<const ImageSource> &source, TreeMemory &memory, TreeKind kind,
                       const RockRidgeDeclaration *rr) {
  BuiltTree built;
  TreeInfo &info = built.info;
  info.kind = kind;
  CVolumeReader reader;
  CRefPtr<IInStream> stream(NewSourceStream(source));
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
  auto tree = std::make_unique<TableTree>(kind, source, kind == TreeKind::Iso9660, &memory);
  IsoBuilder builder(source, kind, kind == TreeKind::RockRidge ? rr : nullptr, *tree, info);
  try {
    builder.AddRoot(reader.RootDir);
  } catch (const std::bad_alloc &) {
    info.reason = Refusal(kind, "out of memory");
    return built;
  }
  // The walk goes on past a failed record, so that a fault of the
  // hierarchy is the reason given wherever it lies.
  const FailReason walked = WalkRecordTree(builder.Reader(), reader.ImageSize, reader.RootDir, TagOf(kRootId), builder);
  if (tree->OverMemory()) {
    info.reason = Refusal(kind, TableTree::OverMemoryReason());
    return built;
  }
  if (walked != FailReason::None) {
    info.reason = Refusal(kind, FailReasonText(walked));
    return built;
  }
  FillVolumeInfo(info, main, kind == TreeKind::Joliet);
  try {
    const bool resolved = builder.Resolve();
    if (tree->OverMemory()) {
      info.reason = Refusal(kind, TableTree::OverMemoryReason());
      return built;
    }
    if (!resolved) {
      info.reason = Refusal(kind, FailReasonText(builder.Failure()));
      return built;
    }
    tree->Finish();
    info.entries = tree->Count() - 1;
    info.served = true;
    built.tree = std::move(tree);
  } catch (const std::bad_alloc &) {
    info.reason = Refusal(kind, "out of memory");
  }
  return built;
}

}  // namespace disc
