#include "TableTree.h"

#include <algorithm>
#include <cstring>

#include "../source/Decompress.h"
#include "IsoNames.h"

namespace disc {

namespace {

// Bytes outside a to z pass unchanged, so a multi-byte UTF-8 character must still match exactly.
char FoldAscii(char c) { return c >= 'a' && c <= 'z' ? (char)(c - 'a' + 'A') : c; }

bool EqualIgnoringAsciiCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size())
    return false;
  for (size_t i = 0; i < a.size(); i++)
    if (FoldAscii(a[i]) != FoldAscii(b[i]))
      return false;
  return true;
}

void SetReason(std::string *reason, const char *text) {
  if (reason)
    *reason = text;
}

}  // namespace

TableTree::TableTree(TreeKind kind, std::shared_ptr<const ImageSource> source, bool foldCaseFallback,
                     TreeMemory *memory)
    : _kind(kind),
      _source(std::move(source)),
      _foldCase(foldCaseFallback),
      // A UDF tree is made as the reader's model is freed, in the memory
      // the model gives back: fresh regions would only add to it. The
      // others are made from nothing, and the sooner in regions, the fewer
      // faults their build waits on.
      _memory(kind == TreeKind::Udf ? ~(size_t)0 : (size_t)4 << 20),
      _entries(_memory),
      _pieceSpans(_memory),
      _pieces(_memory),
      _childSpans(_memory),
      _charged(memory) {}

TableTree::~TableTree() {
  if (_charged)
    _charged->Give(_chargedBytes);
}

void TableTree::Charge(uint64_t bytes) {
  if (_overMemory || !_charged)
    return;
  // Once over, nothing more is counted: the tree is refused and its
  // charge given back when it goes.
  if (_charged->Take(bytes))
    _chargedBytes += bytes;
  else
    _overMemory = true;
}

EntryId TableTree::Add(Entry entry) {
  const EntryId parent = entry.parent;
  Entry &e = NewEntry(parent);
  const EntryId id = e.id;
  e = std::move(entry);
  // The move overwrote what NewEntry had set, so id and parent are put back; childCount starts at
  // zero because NewEntry raises it as children arrive.
  e.id = id;
  e.parent = parent;
  e.childCount = 0;
  return id;
}

Entry &TableTree::NewEntry(EntryId parent) {
  const EntryId id = (EntryId)_entries.size();
  // The entry, its two spans, its place among its parent's children and
  // in the index by name.
  Charge(sizeof(Entry) + 2 * sizeof(Span) + 2 * sizeof(EntryId));
  Entry &e = _entries.emplace_back();
  e.id = id;
  e.parent = parent;
  _childSpans.push_back(Span{id, 0});
  if (_sideBySide && parent != kNoEntry) {
    Span &s = _childSpans[parent < id ? parent : id];
    if (parent < id && (s.count == 0 ? (s.first = id, true) : s.first + s.count == id)) {
      s.count++;
      // Counted here, Finish has no pass over the whole table to make.
      _entries[parent].childCount++;
    } else {
      _sideBySide = false;
    }
  }
  _pieceSpans.push_back(Span{(uint32_t)_pieces.size(), 0});
  return e;
}

Text TableTree::Keep(std::string_view text) {
  if (text.empty())
    return Text();
  std::memcpy(TextRoom(text.size()), text.data(), text.size());
  return KeepWritten(text.size());
}

char *TableTree::TextRoom(size_t most) {
  const size_t kBlock = 64 * 1024;
  const size_t need = most + 1;
  if (need > kBlock / 8) {
    // A long one has a block of its own, so that no block is left half used.
    Charge(need);
    NCommon::ReserveOneMore(_longTexts);
    _longTexts.emplace_back(new char[need]);
    return _room = _longTexts.back().get();
  }
  if (need > _textLeft) {
    Charge(kBlock);
    _textAt = static_cast<char *>(_memory.Allocate(kBlock));
    _textLeft = kBlock;
  }
  return _room = _textAt;
}

Text TableTree::KeepWritten(size_t size) {
  if (size == 0)
    return Text();
  char *const at = _room;
  at[size] = '\0';
  // Only room in a shared block moves the mark, and by the bytes written, not the most asked for.
  // A long text has its block to itself.
  if (at == _textAt) {
    _textAt += size + 1;
    _textLeft -= size + 1;
  }
  return Text(at, size);
}

void TableTree::AddPiece(EntryId id, Piece::Kind kind, uint64_t at, uint64_t length) {
  if (length == 0 || id >= _pieceSpans.size())
    return;
  Span &s = _pieceSpans[id];
  if (s.count == 0)
    s.first = (uint32_t)_pieces.size();
  else if (s.first + s.count != _pieces.size())
    return;  // a caller's slip; the pieces would be another entry's
  Charge(sizeof(StoredPiece));
  // No image holds 2^62 bytes: a piece past that reads as past the end.
  _pieces.push_back(StoredPiece{(at > kAtMask ? kAtMask : at) | (uint64_t)kind << kKindShift, length});
  s.count++;
}

uint64_t TableTree::AddInline(const Byte *p, size_t size) {
  const uint64_t at = _inlineBytes.size();
  Charge(size);
  _inlineBytes.insert(_inlineBytes.end(), p, p + size);
  return at;
}

void TableTree::SetDecoder(EntryId id, std::unique_ptr<DataDecoder> decoder) {
  if (_decoders.size() <= id) {
    Charge(((size_t)id + 1 - _decoders.size()) * sizeof(_decoders[0]));
    _decoders.resize((size_t)id + 1);
  }
  _decoders[id] = std::move(decoder);
}

void TableTree::Compact() {
  const size_t n = _entries.size();
  std::vector<EntryId> newId(n, 0);
  for (EntryId id : _removed)
    if (id != kRootId && id < n)
      newId[id] = kNoEntry;
  _removed.clear();
  EntryId next = 0;
  for (size_t i = 0; i < n; i++) {
    Entry &e = _entries[i];
    // Parents come first, so theirs is known; one left out takes its
    // children with it.
    if (newId[i] == kNoEntry || (e.parent != kNoEntry && (e.parent >= n || newId[e.parent] == kNoEntry))) {
      newId[i] = kNoEntry;
      continue;
    }
    const EntryId to = newId[i] = next++;
    e.id = to;
    if (e.parent != kNoEntry)
      e.parent = newId[e.parent];
    if (to != i) {
      _entries[to] = std::move(e);
      _pieceSpans[to] = _pieceSpans[i];
      if (i < _decoders.size()) {
        if (to >= _decoders.size())
          _decoders.resize((size_t)to + 1);
        _decoders[to] = std::move(_decoders[i]);
      }
    }
  }
  size_t kept = 0;
  for (const auto &head : _headVersions)
    if (head.first < n && newId[head.first] != kNoEntry)
      _headVersions[kept++] = {newId[head.first], head.second};
  _headVersions.resize(kept);
  _entries.truncate(next);
  _pieceSpans.truncate(next);
  _childSpans.truncate(next);
  if (_decoders.size() > next)
    _decoders.resize(next);
  _sideBySide = false;
}

void TableTree::Finish() {
  if (!_removed.empty())
    Compact();
  const size_t n = _entries.size();
  // Children are the ids of their spans, counted as they came: no table
  // needed.
  if (_sideBySide)
    return;
  for (size_t i = 0; i < n; i++)
    _childSpans[i] = Span();
  // A counting sort by parent: count, turn counts into starts, then place. If 1, 2 and 4 lie under
  // 0 and 3 under 1, the counts are 3 and 1, the starts 0 and 3, and _children becomes 1, 2, 4, 3.
  for (size_t i = 0; i < n; i++) {
    const Entry &e = _entries[i];
    if (e.parent != kNoEntry && e.parent < n)
      _childSpans[e.parent].count++;
  }
  uint32_t next = 0;
  for (size_t i = 0; i < n; i++) {
    Span &s = _childSpans[i];
    s.first = next;
    next += s.count;
    // Back to zero, since the next pass uses the count as its fill position and so restores it.
    s.count = 0;
  }
  _children.assign(next, kNoEntry);
  for (size_t i = 0; i < n; i++) {
    const Entry &e = _entries[i];
    if (e.parent != kNoEntry && e.parent < n) {
      Span &s = _childSpans[e.parent];
      _children[s.first + s.count++] = e.id;
    }
  }
  for (size_t i = 0; i < n; i++)
    _entries[i].childCount = _childSpans[i].count;
  _inlineBytes.shrink_to_fit();
}

std::vector<const Entry *> TableTree::Children(const Entry &dir) const {
  std::vector<const Entry *> out;
  if (dir.id >= _childSpans.size())
    return out;
  const Span s = _childSpans[dir.id];
  out.reserve(s.count);
  for (uint32_t i = 0; i < s.count; i++)
    out.push_back(&_entries[ChildAt(s, i)]);
  return out;
}

const Entry *TableTree::ChildExact(const Entry &dir, std::string_view name, bool preferDirectory) const {
  // Runs once even when several threads look up together. Entries added or renumbered afterwards
  // would not be in the index, so the tree must be finished by now.
  std::call_once(_indexOnce, [this] {
    // Each directory's children sorted on their own, directories in id
    // order: the order of one sort by parent and name, without sorting a
    // million entries as one.
    _byName.reserve(_entries.size());
    for (size_t d = 0; d < _entries.size(); d++) {
      const Span s = _childSpans[d];
      const size_t first = _byName.size();
      for (uint32_t i = 0; i < s.count; i++)
        _byName.push_back(ChildAt(s, i));
      std::sort(_byName.begin() + (std::ptrdiff_t)first, _byName.end(), [this](EntryId a, EntryId b) {
        const Entry &x = _entries[a], &y = _entries[b];
        // Names recorded twice keep their recorded order.
        return x.name != y.name ? x.name < y.name : a < b;
      });
    }
  });
  // Searches for the pair of directory id and name; the 0 is a placeholder the comparison ignores.
  auto it = std::lower_bound(_byName.begin(), _byName.end(), 0, [&](EntryId a, int) {
    const Entry &x = _entries[a];
    return x.parent != dir.id ? x.parent < dir.id : std::string_view(x.name) < name;
  });
  const Entry *first = nullptr;
  for (; it != _byName.end() && _entries[*it].parent == dir.id && _entries[*it].name == name; ++it) {
    const Entry &e = _entries[*it];
    if (!preferDirectory || e.kind == EntryKind::Directory)
      return &e;
    if (!first)
      first = &e;
  }
  return first;
}

const Entry *TableTree::Child(const Entry &dir, std::string_view name) const {
  return ChildOf(dir, name, false);
}

const Entry *TableTree::ChildOf(const Entry &dir, std::string_view name, bool preferDirectory) const {
  if (dir.id >= _childSpans.size() || dir.kind != EntryKind::Directory)
    return nullptr;
  if (const Entry *e = ChildByName(dir, name, preferDirectory))
    return e;
  // "NAME;N" on the plain ISO 9660 tree, whose names are shown without
  // their versions: the file of that name, where it is that version or
  // the only one recorded. Older versions kept theirs and matched above.
  uint32_t version = 0;
  if (_kind != TreeKind::Iso9660 || !VersionOf(name, version))
    return nullptr;
  const Entry *e = ChildByName(dir, name.substr(0, name.rfind(';')), false);
  if (!e || e->kind == EntryKind::Directory)
    return nullptr;
  const auto head = std::lower_bound(_headVersions.begin(), _headVersions.end(), std::make_pair(e->id, 0u));
  return head == _headVersions.end() || head->first != e->id || head->second == version ? e : nullptr;
}

const Entry *TableTree::ChildByName(const Entry &dir, std::string_view name, bool preferDirectory) const {
  if (const Entry *e = ChildExact(dir, name, preferDirectory))
    return e;
  if (!_foldCase)
    return nullptr;
  const Span s = _childSpans[dir.id];
  const Entry *first = nullptr;
  for (uint32_t i = 0; i < s.count; i++) {
    const Entry &e = _entries[ChildAt(s, i)];
    if (!EqualIgnoringAsciiCase(e.name, name))
      continue;
    if (!preferDirectory || e.kind == EntryKind::Directory)
      return &e;
    if (!first)
      first = &e;
  }
  return first;
}

const Entry *TableTree::Find(std::string_view path) const {
  const Entry *at = &_entries[kRootId];
  size_t pos = 0;
  while (pos <= path.size()) {
    size_t end = path.find('/', pos);
    if (end == std::string_view::npos)
      end = path.size();
    const std::string_view part = path.substr(pos, end - pos);
    // After the last part pos is past path.size(), which ends the loop and drops the preference
    // for directories. In "A/B", A leaves pos at 2, within the length 3, and B leaves it at 4. An
    // empty path gives the root.
    pos = end + 1;
    if (part.empty() || part == ".")
      continue;
    if (part == "..") {
      if (at->parent != kNoEntry)
        at = &_entries[at->parent];
      continue;
    }
    // A name recorded twice (a file and a directory) leads on through the
    // directory when more of the path follows.
    at = ChildOf(*at, part, pos <= path.size());
    if (!at)
      return nullptr;
  }
  return at;
}

// The root's own name is left out, so the root gives an empty string and paths have no leading
// slash.
std::string TableTree::PathOf(const Entry &entry) const {
  std::vector<const Entry *> chain;
  // Parents always come before their children, so the walk ends.
  for (const Entry *e = &entry; e && e->parent != kNoEntry; e = Get(e->parent)) {
    chain.push_back(e);
    if (chain.size() > _entries.size())
      break;
  }
  std::string path;
  for (size_t i = chain.size(); i-- > 0;) {
    if (!path.empty())
      path += '/';
    path += chain[i]->name;
  }
  return path;
}

size_t TableTree::ReadWhatIsThere(uint64_t offset, Byte *dest, size_t count, bool &ended, int64_t *damaged) const {
  size_t done = 0;
  ended = false;
  while (done < count) {
    int64_t bad = -1;
    const int64_t n = _source->ReadChecked(offset + done, dest + done, count - done, &bad);
    if (bad >= 0 && *damaged < 0)
      *damaged = bad;
    if (n <= 0) {
      ended = n == 0;
      break;
    }
    done += (size_t)n;
  }
  return done;
}

int64_t TableTree::ReadStored(EntryId id, uint64_t offset, void *buffer, size_t count,
                              std::string *reason) const {
  if (id >= _pieceSpans.size())
    return 0;
  const Span s = _pieceSpans[id];
  Byte *dest = static_cast<Byte *>(buffer);
  size_t done = 0;
  uint64_t start = 0;
  int64_t damaged = -1;
  for (uint32_t i = 0; i < s.count && done < count; i++) {
    const StoredPiece &stored = _pieces[s.first + i];
    const Piece::Kind kind = (Piece::Kind)(stored.atAndKind >> kKindShift);
    const uint64_t at = stored.atAndKind & kAtMask;
    const uint64_t end = start + stored.length;
    if (offset + done < end) {
      const uint64_t within = offset + done - start;
      const uint64_t left = stored.length - within;
      const size_t n = left < count - done ? (size_t)left : count - done;
      if (kind == Piece::Zeros) {
        std::memset(dest + done, 0, n);
      } else if (kind == Piece::Inline) {
        // The pool holds every inline piece whole.
        std::memcpy(dest + done, _inlineBytes.data() + at + within, n);
      } else {
        bool ended = false;
        const size_t got = ReadWhatIsThere(at + within, dest + done, n, ended, &damaged);
        if (got < n) {
          // What lies before the end is served; the next read, which
          // starts where the image ends, says why. An image that shrank
          // since it was opened ends where it is now.
          if (done + got > 0) {
            if (damaged >= 0)
              SetReason(reason, ("damaged sector at block " + std::to_string(damaged)).c_str());
            return (int64_t)(done + got);
          }
          const std::string why = source::LastReadFailure(*_source);
          SetReason(reason, ended || at + within + n > _source->Size() ? "the file's data lie beyond the end of the image"
                            : why.empty()                                ? "the image could not be read"
                                                                         : why.c_str());
          return -1;
        }
      }
      done += n;
    }
    start = end;
  }
  if (damaged >= 0)
    SetReason(reason, ("damaged sector at block " + std::to_string(damaged)).c_str());
  return (int64_t)done;
}

int64_t TableTree::Read(const Entry &file, uint64_t offset, void *buffer, size_t count,
                        std::string *reason) const {
  // The address must match too, so a copied entry or one from another tree reads as nothing, even
  // if its id is in range.
  if (file.id >= _entries.size() || &_entries[file.id] != &file || file.kind != EntryKind::File)
    return 0;
  if (offset >= file.size || count == 0)
    return 0;
  // Cut to the file's size: 4096 bytes asked at 900 of a 1000-byte file become 100.
  if (count > file.size - offset)
    count = (size_t)(file.size - offset);
  if (file.id < _decoders.size() && _decoders[file.id])
    return _decoders[file.id]->Read(file.id, offset, buffer, count, reason);
  return ReadStored(file.id, offset, buffer, count, reason);
}

bool TableTree::SameData(const Entry &a, const Entry &b) const {
  if (!Tree::SameData(a, b) || a.id >= _pieceSpans.size() || b.id >= _pieceSpans.size() ||
      &_entries[a.id] != &a || &_entries[b.id] != &b)
    return false;
  const bool decodedA = a.id < _decoders.size() && _decoders[a.id];
  const bool decodedB = b.id < _decoders.size() && _decoders[b.id];
  if (decodedA != decodedB)
    return false;
  const Span sa = _pieceSpans[a.id], sb = _pieceSpans[b.id];
  if (sa.count != sb.count)
    return false;
  for (uint32_t i = 0; i < sa.count; i++) {
    const StoredPiece &x = _pieces[sa.first + i], &y = _pieces[sb.first + i];
    if (x.atAndKind >> kKindShift != y.atAndKind >> kKindShift || x.length != y.length)
      return false;
    // Each path's inline bytes are copied on their own: the same bytes
    // are the same data.
    const uint64_t atX = x.atAndKind & kAtMask, atY = y.atAndKind & kAtMask;
    if ((Piece::Kind)(x.atAndKind >> kKindShift) == Piece::Inline
            ? std::memcmp(_inlineBytes.data() + atX, _inlineBytes.data() + atY, (size_t)x.length) != 0
            : atX != atY)
      return false;
  }
  return true;
}

bool TableTree::ImageRun(const Entry &file, uint64_t *offset) const {
  if (file.id >= _entries.size() || &_entries[file.id] != &file || file.kind != EntryKind::File || file.size == 0)
    return false;
  if (file.id < _decoders.size() && _decoders[file.id])
    return false;
  if (file.id >= _pieceSpans.size())
    return false;
  // Blocks of raw sectors are not the image's bytes, and each read of
  // them is checked.
  if (_source->HoldsForm2())
    return false;
  const Span s = _pieceSpans[file.id];
  if (s.count != 1)
    return false;
  const StoredPiece &stored = _pieces[s.first];
  // Read stops at the size, so one image piece at least as long is the run.
  if ((Piece::Kind)(stored.atAndKind >> kKindShift) != Piece::Image || stored.length < file.size)
    return false;
  *offset = stored.atAndKind & kAtMask;
  return true;
}

}  // namespace disc
