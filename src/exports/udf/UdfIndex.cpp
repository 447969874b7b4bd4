// The adapter index: one node per reference of file set 0 of logical
// volume 0, each node's children, and a table that finds a node by its
// full backslash path. A path is never stored: each node keeps a hash of
// its path, extended from its parent's, and a candidate is confirmed by
// walking its names back towards the root.
#include "UdfIndex.h"

#include "../../platform/Builtins.h"
#include "../../Udf/UdfDString.h"
#include "../../Udf/UdfReader.h"

namespace NArchive {
namespace NUdf {

namespace {

const char16_t kPathSeparator = u'\\';
const char16_t kBlankName[] = u"[]";
const UInt64 kEmptyPathHash = 0xCBF29CE484222325ull;
const unsigned kMinPathSlots = 16;

// One multiply a unit, as FNV-1a goes: the chain of a long name is what
// building the index waits on. The bits are mixed once, where a table uses
// them (Mixed).
UInt64 HashUnit(UInt64 h, char16_t unit) { return (h ^ unit) * 0x100000001B3ull; }

UInt64 Mixed(UInt64 pathHash) {
  UInt64 h = (pathHash ^ (pathHash >> 29)) * 0x9E3779B97F4A7C15ull;
  return h ^ (h >> 32);
}

// The hash of the path of a child called name: the parent's path, a
// separator unless the parent is the root, then name. One unit a step, so
// that a name holding separators hashes as the path it spells.
UInt64 ChildPathHash(UInt64 parentHash, bool parentIsRoot, const char16_t *name, size_t length) {
  UInt64 h = parentIsRoot ? parentHash : HashUnit(parentHash, kPathSeparator);
  for (size_t i = 0; i < length; i++)
    h = HashUnit(h, name[i]);
  return h;
}

// Where a path hash goes in a table of mask + 1 slots.
UInt32 SlotOf(UInt64 pathHash, UInt32 mask) { return (UInt32)Mixed(pathHash) & mask; }
// The half of a path hash that a table slot keeps beside the reference.
UInt64 SlotHash(UInt64 pathHash) { return Mixed(pathHash) >> 32; }
// The same half, from a table slot.
UInt64 EntryHash(UInt64 entry) { return entry >> 32; }

bool IsBlank(char16_t c) { return c == u' ' || c == u'\n' || c == u'\t'; }

// MakePathPart of the identifier's name, without building a string: the
// name decoded into units, or "[]"; length is set to its units.
const char16_t *DecodePathPart(const CByteSpan &identifier, char16_t (&units)[kMaxFileNameUnits], size_t &length) {
  length = FileNameTo(identifier.Data(), identifier.Size(), units);
  for (size_t i = 0; i < length; i++)
    if (!IsBlank(units[i]))
      return units;
  length = sizeof kBlankName / sizeof kBlankName[0] - 1;
  return kBlankName;
}

// Walks the path of a reference from its end towards the root, one code
// unit at a time. At a boundary, what is left is exactly the path of Ref().
class CPathCursor {
  const CRecordVector<CRef> &_refs;
  const CStableVector<CFile> &_files;
  Int32 _ref;
  char16_t _units[kMaxFileNameUnits];
  const char16_t *_part = nullptr;
  size_t _left = 0;
  bool _inPart = false;

  bool IsRoot(Int32 ref) const { return _refs[(unsigned)ref].Parent < 0; }

 public:
  CPathCursor(const CRecordVector<CRef> &refs, const CStableVector<CFile> &files, Int32 ref)
      : _refs(refs), _files(files), _ref(ref) {}

  bool AtBoundary() const { return !_inPart; }
  Int32 Ref() const { return _ref; }

  // The unit before the current place; false at the start of the path.
  bool Prev(char16_t &unit) {
    if (!_inPart) {
      if (IsRoot(_ref))
        return false;
      _part = DecodePathPart(_files[(unsigned)_refs[(unsigned)_ref].FileIndex].Identifier, _units, _left);
      _inPart = true;
    }
    if (_left > 0) {
      unit = _part[--_left];
      return true;
    }
    _ref = _refs[(unsigned)_ref].Parent;
    _inPart = false;
    if (IsRoot(_ref))
      return false;
    unit = kPathSeparator;
    return true;
  }
};

// Whether what is left of two cursors reads the same. Two cursors at the
// boundary of one reference have the same rest without reading it.
bool SameRest(CPathCursor &a, CPathCursor &b) {
  for (;;) {
    if (a.AtBoundary() && b.AtBoundary() && a.Ref() == b.Ref())
      return true;
    char16_t ua, ub;
    const bool hasA = a.Prev(ua);
    const bool hasB = b.Prev(ub);
    if (!hasA || !hasB)
      return hasA == hasB;
    if (ua != ub)
      return false;
  }
}

}  // namespace

CIndexNode *CAdapterIndex::GetNode(Int32 refIndex) {
  if (refIndex < 0 || (unsigned)refIndex >= _nodes.Size())
    return nullptr;
  return &_nodes[(unsigned)refIndex];
}

const CItem *CAdapterIndex::GetItemOfNode(Int32 refIndex) const {
  if (refIndex < 0 || (unsigned)refIndex >= _nodes.Size())
    return nullptr;
  return _reader->GetItemOfFile(_nodes[(unsigned)refIndex].FileIndex);
}

const CIndexNode *CAdapterIndex::GetChildNode(Int32 dirRef, UInt32 k) const {
  if (dirRef < 0 || (unsigned)dirRef >= _nodes.Size())
    return nullptr;
  const CIndexNode &dir = _nodes[(unsigned)dirRef];
  if (k >= dir.NumChildren)
    return nullptr;
  return &_nodes[_nodeChildren[dir.FirstChild + k]];
}

// Only called with an index built, so file set 0 of volume 0 exists.
bool CAdapterIndex::IsRootRef(Int32 refIndex) const {
  return _reader->LogVols[0].FileSets[0].Refs[(unsigned)refIndex].Parent < 0;
}

bool CAdapterIndex::SamePath(Int32 a, Int32 b) const {
  const CRecordVector<CRef> &refs = _reader->LogVols[0].FileSets[0].Refs;
  CPathCursor ca(refs, _reader->Files, a);
  CPathCursor cb(refs, _reader->Files, b);
  return SameRest(ca, cb);
}

// Whether the path of refIndex is the path of dirRef, a separator and name.
bool CAdapterIndex::PathIs(Int32 refIndex, Int32 dirRef, const UString &name) const {
  const CRecordVector<CRef> &refs = _reader->LogVols[0].FileSets[0].Refs;
  CPathCursor cursor(refs, _reader->Files, refIndex);
  char16_t unit;
  for (size_t i = name.size(); i > 0; i--)
    if (!cursor.Prev(unit) || unit != name[i - 1])
      return false;
  if (IsRootRef(dirRef))
    return !cursor.Prev(unit);
  if (!cursor.Prev(unit) || unit != kPathSeparator)
    return false;
  CPathCursor dir(refs, _reader->Files, dirRef);
  return SameRest(cursor, dir);
}

Int32 CAdapterIndex::FindChildNode(Int32 dirRef, const UString &name) const {
  if (dirRef < 0 || (unsigned)dirRef >= _nodes.Size())
    return -1;
  const UInt64 hash = ChildPathHash(_nodes[(unsigned)dirRef].PathHash, IsRootRef(dirRef), name.data(), name.size());
  const UInt32 mask = _nodesByPath.Size() - 1;
  const UInt64 half = SlotHash(hash);
  for (UInt32 slot = SlotOf(hash, mask);; slot = (slot + 1) & mask) {
    const UInt64 entry = _nodesByPath[slot];
    if (entry == 0)
      return -1;
    const UInt32 ref = (UInt32)entry - 1;
    if (EntryHash(entry) == half && _nodes[ref].PathHash == hash && PathIs((Int32)ref, dirRef, name))
      return (Int32)ref;
  }
}

void CAdapterIndex::BuildNodes() {
  const CRecordVector<CRef> &refs = _reader->LogVols[0].FileSets[0].Refs;
  const CStableVector<CItem> &items = _reader->Items;
  const CStableVector<CFile> &files = _reader->Files;
  _nodes.Reserve(refs.Size());
  char16_t units[kMaxFileNameUnits];
  // Items lie far apart in memory: each is asked for well before it is used.
  const unsigned kPrefetchDistance = 16;
  for (unsigned r = 0; r < refs.Size(); r++) {
    if (r + kPrefetchDistance < refs.Size()) {
      const CFile &ahead = files[(unsigned)refs[r + kPrefetchDistance].FileIndex];
      if (ahead.ItemIndex >= 0 && (unsigned)ahead.ItemIndex < items.Size())
        NPlatform::Prefetch(&items[(unsigned)ahead.ItemIndex].IcbTag);
    }
    const CRef &ref = refs[r];
    CIndexNode node = {};
    node.FileType = items[(unsigned)files[(unsigned)ref.FileIndex].ItemIndex].IcbTag.FileType;
    node.FileIndex = ref.FileIndex;
    if (ref.Parent < 0) {
      node.PathHash = kEmptyPathHash;
    } else {
      CIndexNode &parent = _nodes[(unsigned)ref.Parent];
      parent.NumChildren++;
      size_t length;
      const char16_t *part = DecodePathPart(files[(unsigned)ref.FileIndex].Identifier, units, length);
      node.PathHash = ChildPathHash(parent.PathHash, refs[(unsigned)ref.Parent].Parent < 0, part, length);
    }
    _nodes.Add(node);
  }
  // Each node's children in one run, in reference order.
  UInt32 next = 0;
  for (CIndexNode &node : _nodes) {
    node.FirstChild = next;
    next += node.NumChildren;
    node.NumChildren = 0;
  }
  _nodeChildren.Reserve(next);
  for (UInt32 i = 0; i < next; i++)
    _nodeChildren.Add(0);
  for (unsigned r = 0; r < refs.Size(); r++)
    if (refs[r].Parent >= 0) {
      CIndexNode &parent = _nodes[(unsigned)refs[r].Parent];
      _nodeChildren[parent.FirstChild + parent.NumChildren++] = r;
    }
}

// Where two references have the same path, the later one holds the slot.
// The nodes go in by the region of the table their slot lies in, so that a
// large table is filled one region at a time rather than at random; within
// a region they keep their order.
void CAdapterIndex::BuildPathTable() {
  const unsigned kRegionsLog = 12;
  unsigned slotsLog = 4;
  while (((UInt32)1 << slotsLog) < 2 * _nodes.Size())
    slotsLog++;
  const UInt32 numSlots = (UInt32)1 << slotsLog;
  const UInt32 mask = numSlots - 1;
  const unsigned regionShift = slotsLog > kRegionsLog ? slotsLog - kRegionsLog : 0;
  const UInt32 numRegions = numSlots >> regionShift;
  CRecordVector<UInt32> regionStart;
  regionStart.Reserve(numRegions + 1);
  for (UInt32 i = 0; i <= numRegions; i++)
    regionStart.Add(0);
  for (const CIndexNode &node : _nodes)
    regionStart[(SlotOf(node.PathHash, mask) >> regionShift) + 1]++;
  for (UInt32 i = 0; i < numRegions; i++)
    regionStart[i + 1] += regionStart[i];
  // Each with its hash, so that filing them reads no node.
  struct COrdered {
    UInt64 Hash;
    UInt32 Ref;
  };
  CRecordVector<COrdered> order;
  order.Reserve(_nodes.Size());
  for (UInt32 i = 0; i < _nodes.Size(); i++)
    order.Add(COrdered{0, 0});
  for (UInt32 r = 0; r < _nodes.Size(); r++) {
    const UInt64 hash = _nodes[r].PathHash;
    order[regionStart[SlotOf(hash, mask) >> regionShift]++] = COrdered{hash, r};
  }

  _nodesByPath.Reserve(numSlots);
  for (UInt32 i = 0; i < numSlots; i++)
    _nodesByPath.Add(0);
  for (const COrdered &o : order) {
    const UInt64 hash = o.Hash;
    const UInt32 r = o.Ref;
    const UInt64 half = SlotHash(hash);
    UInt32 slot = SlotOf(hash, mask);
    for (;; slot = (slot + 1) & mask) {
      const UInt64 entry = _nodesByPath[slot];
      if (entry == 0)
        break;
      const UInt32 other = (UInt32)entry - 1;
      if (EntryHash(entry) == half && _nodes[other].PathHash == hash && SamePath((Int32)other, (Int32)r))
        break;
    }
    _nodesByPath[slot] = (half << 32) | (r + 1);
  }
}

bool CAdapterIndex::Build(const CVolumeReader &reader) {
  if (_built)
    return true;
  _built = true;
  _reader = &reader;
  if (reader.LogVols.IsEmpty() || reader.LogVols[0].FileSets.IsEmpty())
    return true;
  try {
    BuildNodes();
    BuildPathTable();
  } catch (...) {
    // Out of memory: an empty index, so that no lookup meets half of one.
    _nodes.ClearAndFree();
    _nodeChildren.ClearAndFree();
    _nodesByPath.ClearAndFree();
    return false;
  }
  return true;
}

}  // namespace NUdf
}  // namespace NArchive
