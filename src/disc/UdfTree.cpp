// The UDF tree: file set 0 of logical volume 0, read at every revision,
// with each path its own entry and hard links sharing their item.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "../Udf/UdfReader.h"
#include "../common/Utf8.h"
#include "../platform/Builtins.h"
#include "DiscLayout.h"
#include "DiscText.h"
#include "DiscTime.h"
#include "TreeBuild.h"

namespace disc {

using source::NewSourceStream;

namespace {

using namespace NArchive::NUdf;

// "2.01" from the domain suffix's BCD revision 0x0201.
std::string RevisionText(UInt16 revision) {
  if (revision == 0)
    return std::string();
  char text[8];
  std::snprintf(text, sizeof text, "%x.%02x", (unsigned)(revision >> 8), (unsigned)(revision & 0xFF));
  return text;
}

std::string RefusalReason(const CVolumeReader &reader, HRESULT result) {
  std::string reason;
  switch (reader.Failure) {
    case FailReason::NoSignature:
      // The recognition sequence said UDF, so the anchor should be there.
      reason = "UDF: no anchor at sector 256 nor at the end \xE2\x80\x94 image truncated?";
      break;
    case FailReason::ExtendedFileEntry:
      reason = "UDF: the root is an Extended File Entry, which this reader does not read";
      break;
    case FailReason::None:
      reason = result == S_FALSE ? "UDF: the volume could not be read" : "UDF: the image could not be read";
      break;
    default:
      reason = std::string("UDF: ") + FailReasonText(reader.Failure);
      break;
  }
  // The revision is known once the logical volume was read.
  if (reader.LogVols.Size() > 0 && reader.LogVols[0].UdfRevision != 0)
    reason.replace(0, 3, "UDF " + RevisionText(reader.LogVols[0].UdfRevision));
  return reason;
}

// Where the file's data lie, as the reader maps them through its
// partitions; zeros for extents never recorded. pieces is room kept from
// file to file.
uint64_t AddExtents(TableTree &tree, const CVolumeReader &reader, const CItem &item,
                    CRecordVector<CDataPiece> &pieces) {
  reader.GetDataPieces(item, pieces);
  uint64_t covered = 0;
  for (const CDataPiece &piece : pieces) {
    switch (piece.Kind) {
      case CDataPiece::Inline:
        tree.AddPiece(Piece::Inline, tree.AddInline(item.InlineData + piece.Offset, (size_t)piece.Length),
                      piece.Length);
        break;
      case CDataPiece::Zeros:
        tree.AddPiece(Piece::Zeros, 0, piece.Length);
        break;
      case CDataPiece::Image:
        tree.AddPiece(Piece::Image, piece.Offset, piece.Length);
        break;
    }
    covered += piece.Length;
  }
  return covered;
}

EntryKind KindOf(const CItem &item) {
  switch (item.IcbTag.FileType) {
    case NLayout::kFileTypeDirectory:
      return EntryKind::Directory;
    case NLayout::kFileTypeSymlink:
      return EntryKind::Symlink;
    case NLayout::kFileTypeBlockDevice:
      return EntryKind::BlockDevice;
    case NLayout::kFileTypeCharDevice:
      return EntryKind::CharDevice;
    case NLayout::kFileTypeFifo:
      return EntryKind::Fifo;
    case NLayout::kFileTypeSocket:
      return EntryKind::Socket;
    default:
      return EntryKind::File;
  }
}

uint32_t PosixMode(const CItem &item) {
  const UInt32 p = item.Permissions;
  uint32_t mode = ((p >> kUdfPermOwnerShift) & kUdfPermRwx) << 6 | ((p >> kUdfPermGroupShift) & kUdfPermRwx) << 3 |
                  ((p >> kUdfPermOtherShift) & kUdfPermRwx);
  if (item.IcbTag.Flags & kUdfIcbSetuid)
    mode |= 04000;
  if (item.IcbTag.Flags & kUdfIcbSetgid)
    mode |= 02000;
  if (item.IcbTag.Flags & kUdfIcbSticky)
    mode |= 01000;
  return mode;
}

// The last timestamp converted in one place of the items: they mostly
// share a few, but an item's own times often differ from each other.
class TimeCache {
 public:
  Time Of(const CTimestamp &ts) {
    if (!_held || !Same(ts, _stamp)) {
      _stamp = ts;
      _time = FromUdfTimestamp(ts);
      _held = true;
    }
    return _time;
  }

 private:
  // Its fields fill it without padding, so bytes compare as fields.
  static_assert(sizeof(CTimestamp) == 12, "CTimestamp has padding");
  static bool Same(const CTimestamp &a, const CTimestamp &b) { return std::memcmp(&a, &b, sizeof a) == 0; }
  bool _held = false;
  CTimestamp _stamp = {};
  Time _time;
};

std::string RegIdText(const Byte *p, size_t size) {
  size_t n = 0;
  while (n < size && p[n] != 0)
    n++;
  return FromIsoChars(p, n);
}

// The reader's items, directory entries and names, freed block by block
// once the last entry that uses a block is in the table: entries are made
// as their parents are visited in the order the reader made its records,
// so the table grows as the model shrinks instead of beside the whole of
// it. Hard links and directories reached twice only keep their blocks
// longer.
class ModelRelease {
 public:
  ModelRelease(CVolumeReader &reader, const CRecordVector<CRef> &refs) : _reader(reader) {
    std::vector<unsigned> fileLast(reader.Files.NumBlocks(), 0), itemLast(reader.Items.NumBlocks(), 0);
    const auto use = [](std::vector<unsigned> &last, unsigned block, unsigned visit) {
      if (last[block] < visit)
        last[block] = visit;
    };
    for (unsigned r = 0; r < refs.Size(); r++) {
      // Made while its parent is visited; one out of order is never made.
      const unsigned made = r == 0 || refs[r].Parent < 0 || (unsigned)refs[r].Parent >= r ? 0 : (unsigned)refs[r].Parent;
      const CFile &file = reader.Files[(unsigned)refs[r].FileIndex];
      const unsigned fileBlock = CStableVector<CFile>::BlockOf((unsigned)refs[r].FileIndex);
      use(fileLast, fileBlock, made);
      if (file.ItemIndex < 0)
        continue;
      const unsigned itemBlock = CStableVector<CItem>::BlockOf((unsigned)file.ItemIndex);
      use(itemLast, itemBlock, made);
      // Left-out entries are named when their directory is visited.
      if (reader.NumSkipped == 0)
        continue;
      use(fileLast, fileBlock, r);
      // Items lie far apart: looked at only where some entry was left out.
      if (!file.ItemIsDir)
        continue;
      use(itemLast, itemBlock, r);
      for (const CSkippedEntry &skip : reader.Items[(unsigned)file.ItemIndex].Skipped)
        if (skip.FileIndex >= 0)
          use(fileLast, CStableVector<CFile>::BlockOf((unsigned)skip.FileIndex), r);
    }
    // The reader stores names in the order it makes the entries, so each
    // name block lies among the blocks of the entries that name into it.
    std::vector<unsigned> nameLast(reader.Names.NumBlocks(), 0);
    unsigned block = 0;
    bool ordered = true;
    for (unsigned f = 0; f < reader.Files.Size() && ordered; f++) {
      const Byte *name = reader.Files[f].Identifier.Data();
      if (!name)
        continue;
      while (block < nameLast.size() && !reader.Names.Holds(block, name))
        block++;
      ordered = block < nameLast.size();
      if (ordered)
        use(nameLast, block, fileLast[CStableVector<CFile>::BlockOf(f)]);
    }
    Schedule(fileLast, kFiles);
    Schedule(itemLast, kItems);
    if (ordered)
      Schedule(nameLast, kNames);
    std::sort(_order.begin(), _order.end());
  }

  // The entries made while visiting r, and r's own messages, are done.
  void Passed(unsigned r) {
    for (; _next < _order.size() && _order[_next].first <= r; _next++) {
      const unsigned block = _order[_next].second >> 2;
      switch (_order[_next].second & 3) {
        case kFiles:
          _reader.Files.ReleaseBlock(block);
          break;
        case kItems:
          _reader.Items.ReleaseBlock(block);
          break;
        default:
          _reader.Names.ReleaseBlock(block);
          break;
      }
    }
  }

 private:
  enum { kFiles, kItems, kNames };
  CVolumeReader &_reader;
  // (last path, block << 2 | store), by last path.
  std::vector<std::pair<unsigned, unsigned>> _order;
  size_t _next = 0;

  void Schedule(const std::vector<unsigned> &last, unsigned store) {
    for (unsigned b = 0; b < last.size(); b++)
      _order.emplace_back(last[b], b << 2 | store);
  }
};

// What the reader keeps only to find entries read twice while opening.
void ReleaseLocationMaps(CVolumeReader &reader) {
  for (unsigned p = 0; p < reader.Partitions.Size(); p++)
    reader.Partitions[p].ItemByLocation.Clear();
  for (unsigned v = 0; v < reader.LogVols.Size(); v++)
    for (unsigned m = 0; m < reader.LogVols[v].PartitionMaps.Size(); m++) {
      CPartitionMap &map = reader.LogVols[v].PartitionMaps[m];
      map.ItemByLocation.Clear();
      map.ExtentByLocation.Clear();
    }
}

const unsigned kPrefetchDistance = 8;

void PrefetchItem(const CVolumeReader &reader, const CRef &ref) {
  const CFile &file = reader.Files[(unsigned)ref.FileIndex];
  if (file.ItemIndex < 0)
    return;
  const char *item = reinterpret_cast<const char *>(&reader.Items[(unsigned)file.ItemIndex]);
  for (size_t line = 0; line < sizeof(CItem); line += 64)
    NPlatform::Prefetch(item + line);
}

// Files' data keys, numbered as their items are first met, so that keys
// grow with the ids and a mount numbering its files needs no sort. Kept in
// small blocks made as keys come, which take the room of the freed model
// instead of growing the process beside it.
class DataKeys {
 public:
  explicit DataKeys(unsigned items) : _blocks(((size_t)items + kBlock - 1) / kBlock) {}

  uint64_t Of(unsigned item) {
    std::unique_ptr<uint32_t[]> &block = _blocks[item / kBlock];
    if (!block)
      block.reset(new uint32_t[kBlock]());
    uint32_t &key = block[item % kBlock];
    if (key == 0)
      key = ++_count;
    return key;
  }

 private:
  static const unsigned kBlock = 4096;
  std::vector<std::unique_ptr<uint32_t[]>> _blocks;
  uint32_t _count = 0;
};

// Fills the table's entries from the reader's records, keeping room and
// the last timestamps converted from entry to entry.
class EntryMaker {
 public:
  EntryMaker(TableTree &tree, CVolumeReader &reader, const CRecordVector<CRef> &refs)
      : _tree(tree), _reader(reader), _keys(reader.Items.Size()), _shared(reader.Files.Size(), 0) {
    // A directory reached on many paths lends each its entries: their
    // names, made once, are kept for the paths after the first.
    for (const CRef &ref : refs)
      if ((unsigned)ref.FileIndex < _shared.size() && _shared[(unsigned)ref.FileIndex] < 2)
        _shared[(unsigned)ref.FileIndex]++;
  }

  // named: false for the root, whose identifier is empty.
  Entry &Make(EntryId parent, unsigned fileIndex, bool named) {
    const CFile &file = _reader.Files[fileIndex];
    Entry &e = _tree.NewEntry(parent);
    const CItem *item = file.ItemIndex >= 0 ? &_reader.Items[(unsigned)file.ItemIndex] : nullptr;
    if (named)
      e.name = NameOf(fileIndex, file);
    e.hidden = (file.FileCharacteristics & NLayout::kCharHidden) != 0;
    e.deleted = (file.FileCharacteristics & NLayout::kCharDeleted) != 0;
    e.kind = item ? KindOf(*item) : EntryKind::Directory;
    if (!item)
      return e;
    e.modified = _modifiedTimes.Of(item->ModificationTime);
    e.accessed = _accessedTimes.Of(item->AccessTime);
    e.changed = _changedTimes.Of(item->AttributeTime);
    if (item->HasCreationTime)
      e.created = _createdTimes.Of(item->CreationTime);
    e.hasMode = true;
    e.mode = PosixMode(*item);
    e.hasOwner = item->Uid != kUdfNoId && item->Gid != kUdfNoId;
    if (e.hasOwner) {
      e.uid = item->Uid;
      e.gid = item->Gid;
    }
    e.links = item->LinkCount;
    if (item->HasDevice)
      e.device = (uint64_t)item->DeviceMajor << 32 | item->DeviceMinor;
    if (e.kind == EntryKind::File) {
      e.size = AddExtents(_tree, _reader, *item, _pieces);
      _tree.SetDataKey(e, _keys.Of((unsigned)file.ItemIndex));
    } else if (e.kind == EntryKind::Symlink) {
      e.linkTarget = TargetOf((unsigned)file.ItemIndex, *item);
    }
    return e;
  }

 private:
  TableTree &_tree;
  CVolumeReader &_reader;
  CRecordVector<CDataPiece> _pieces;
  DataKeys _keys;
  TimeCache _modifiedTimes, _accessedTimes, _changedTimes, _createdTimes;
  // By file: 2 for one reached on more than one path.
  std::vector<uint8_t> _shared;
  std::unordered_map<unsigned, Text> _sharedNames;
  // By item: a link reached on many paths, or by many names, is read once.
  std::unordered_map<unsigned, Text> _targets;

  Text NameOf(unsigned index, const CFile &file) {
    const bool shared = _shared[index] > 1;
    if (shared) {
      const auto it = _sharedNames.find(index);
      if (it != _sharedNames.end())
        return it->second;
    }
    char *const room = _tree.TextRoom(DCharsUtf8Room(file.Identifier.Size()));
    const Text name = _tree.KeepWritten(DCharsToUtf8(room, file.Identifier.Data(), file.Identifier.Size()));
    if (shared)
      _sharedNames.emplace(index, name);
    return name;
  }

  Text TargetOf(unsigned itemIndex, const CItem &item) {
    const auto it = _targets.find(itemIndex);
    if (it != _targets.end())
      return it->second;
    Text kept;
    UString target;
    if (_reader.ReadSymlink(item, target) == FailReason::None) {
      std::string text;
      utf8::AppendUtf16(text, target.data(), target.size());
      kept = _tree.Keep(text);
    }
    _targets.emplace(itemIndex, kept);
    return kept;
  }
};

}  // namespace

BuiltTree BuildUdfTree(const std::shared_ptr<const ImageSource> &source, TreeMemory &memory, bool deleted) {
  BuiltTree built;
  built.info.kind = TreeKind::Udf;
  CVolumeReader reader;
  CRefPtr<IInStream> stream(NewSourceStream(source));
  CReadOptions options;
  options.AllRevisions = true;
  options.ImageFile = source->File();
  const HRESULT result = reader.Open(stream, nullptr, options);
  // Where its partitions end, read before anything may fail further on. A
  // volume recorded in sequence (a virtual map) ends where writing stopped,
  // short of its partition: it claims nothing.
  bool sequential = false;
  for (unsigned v = 0; v < reader.LogVols.Size(); v++)
    for (unsigned m = 0; m < reader.LogVols[v].PartitionMaps.Size(); m++)
      sequential = sequential || reader.LogVols[v].PartitionMaps[m].Kind == EMapKind::Virtual;
  for (unsigned p = 0; p < reader.Partitions.Size() && !sequential; p++) {
    const CPartition &part = reader.Partitions[p];
    const uint64_t end = ((uint64_t)part.StartSector + part.LengthInSectors) << reader.SectorSizeLog;
    built.info.claimedSize = std::max(built.info.claimedSize, end);
  }
  if (result != S_OK) {
    built.info.reason = RefusalReason(reader, result);
    return built;
  }
  if (reader.LogVols.Size() == 0 || reader.LogVols[0].FileSets.Size() == 0) {
    built.info.reason = "UDF: the volume holds no logical volume";
    return built;
  }
  const CLogVol &vol = reader.LogVols[0];
  const CFileSet &fileSet = vol.FileSets[0];
  if (fileSet.Refs.Size() == 0) {
    built.info.reason = "UDF: the file set has no root";
    return built;
  }
  built.info.label = FromDString(vol.Identifier, sizeof vol.Identifier);
  built.info.revision = RevisionText(vol.UdfRevision);
  built.info.created = FromUdfTimestamp(fileSet.RecordingTime);
  if (reader.PrimaryVolume.Present) {
    const CPrimaryVolume &pv = reader.PrimaryVolume;
    built.info.volumeSet = FromDString(pv.VolumeSetId, sizeof pv.VolumeSetId);
    built.info.applicationId = RegIdText(pv.ApplicationId, sizeof pv.ApplicationId);
    built.info.created = FromUdfTimestamp(pv.RecordingTime);
  }
  built.info.modified = FromUdfTimestamp(fileSet.RecordingTime);
  for (unsigned i = 1; i < reader.LogVols.Size(); i++)
    built.info.skipped.push_back("logical volume " + std::to_string(i) + " (\"" +
                                 FromDString(reader.LogVols[i].Identifier, 128) +
                                 "\"): only the first logical volume is served");

  auto tree = std::make_unique<TableTree>(TreeKind::Udf, source, false, &memory);
  const CRecordVector<CRef> &refs = fileSet.Refs;
  ReleaseLocationMaps(reader);
  ModelRelease release(reader, refs);
  EntryMaker maker(*tree, reader, refs);
  // Each directory's children are made together, as it is visited, so
  // they lie side by side in the table; directories are visited in the
  // reader's depth-first order, as the model's blocks are freed. slot[r]
  // is first the count of refs in r's subtree, which steps from one child
  // to the next, then r's entry once it is made.
  const unsigned n = refs.Size();
  const uint32_t kMade = (uint32_t)1 << 31;  // the reader makes fewer refs
  std::vector<uint32_t> slot(n, 1);
  for (unsigned r = n; r-- > 1;) {
    // The reader makes each parent before its children; one that is not
    // stays out.
    const Int32 parent = refs[r].Parent;
    if (parent >= 0 && (unsigned)parent < r)
      slot[(unsigned)parent] += slot[r];
  }
  slot[0] = kMade | maker.Make(kNoEntry, (unsigned)refs[0].FileIndex, false).id;
  for (unsigned r = 0; r < n && !tree->OverMemory(); release.Passed(r), r++) {
    if (!(slot[r] & kMade))
      continue;
    const EntryId id = slot[r] & ~kMade;
    for (unsigned c = r + 1, next; c < n && refs[c].Parent == (Int32)r; c = next) {
      next = c + slot[c];
      // Items lie apart from their entries and take a few cache lines: the
      // ones made soon are asked for ahead. Only r's own children: their
      // records are kept until r is passed, others' may be freed.
      if (c + kPrefetchDistance < n && refs[c + kPrefetchDistance].Parent == (Int32)r)
        PrefetchItem(reader, refs[c + kPrefetchDistance]);
      const unsigned fileIndex = (unsigned)refs[c].FileIndex;
      // A file system leaves out what was erased, and all below it.
      if ((reader.Files[fileIndex].FileCharacteristics & NLayout::kCharDeleted) && !deleted)
        continue;
      slot[c] = kMade | maker.Make(id, fileIndex, true).id;
    }
    // Entries the reader left out of this directory, each with its reason;
    // rare, so the path is made only for them.
    if (reader.NumSkipped == 0)
      continue;
    const CFile &file = reader.Files[(unsigned)refs[r].FileIndex];
    if (file.ItemIndex < 0 || !file.ItemIsDir)
      continue;
    for (const CSkippedEntry &skip : reader.Items[(unsigned)file.ItemIndex].Skipped) {
      std::string name = "(the entries after the last one read)";
      if (skip.FileIndex >= 0) {
        const CFile &gone = reader.Files[(unsigned)skip.FileIndex];
        // Erased entries often point at blocks since reused.
        if ((gone.FileCharacteristics & NLayout::kCharDeleted) && !deleted)
          continue;
        name = FromDChars(gone.Identifier.Data(), gone.Identifier.Size());
      }
      const std::string at = tree->PathOf(tree->At(id));
      built.info.skipped.push_back((at.empty() ? name : at + "/" + name) + ": " + FailReasonText(skip.Reason));
    }
  }
  if (tree->OverMemory()) {
    built.info.reason = std::string("UDF: ") + TableTree::OverMemoryReason();
    return built;
  }
  built.info.entries = tree->Count() - 1;
  tree->Finish();
  built.info.served = true;
  built.tree = std::move(tree);
  return built;
}

}  // namespace disc
