// A tree held as flat tables: the entries, each directory's children in
// recorded order, and where each file's bytes lie. Every format's tree is
// built into one of these, so look-up, paths and reads are written once.
#pragma once

#include <functional>
#include <memory>
#include <mutex>
#include <vector>

#include "ChunkedTable.h"
#include "DiscView.h"
#include "TreeMemory.h"
#include "../source/ImageSource.h"

namespace disc {

using source::ImageSource;

// One run of a file's bytes, in file order.
struct Piece {
  enum Kind : uint8_t { Image, Zeros, Inline };
  Kind kind = Image;
  uint64_t at = 0;      // image offset (Image) or offset in the inline pool
  uint64_t length = 0;
};

// A file whose bytes are not stored as they are served (zisofs): reads go
// to the decoder, which takes the stored pieces.
class DataDecoder {
 public:
  virtual ~DataDecoder() = default;
  // id: the file's entry, whose stored pieces the decoder reads.
  virtual int64_t Read(EntryId id, uint64_t offset, void *buffer, size_t count, std::string *reason) const = 0;
};

class TableTree : public Tree {
 public:
  // memory: what the tree's tables are charged to (null: nothing), which
  // outlives the tree.
  TableTree(TreeKind kind, std::shared_ptr<const ImageSource> source, bool foldCaseFallback,
            TreeMemory *memory = nullptr);
  ~TableTree() override;

  // Building. The root is added first, each entry after its parent,
  // children in recorded order.
  EntryId Add(Entry entry);
  // The same made in place: a new entry under parent, to be filled in.
  Entry &NewEntry(EntryId parent);
  Entry &At(EntryId id) { return _entries[id]; }
  size_t Count() const { return _entries.size(); }
  // Pieces for the entry added last.
  void AddPiece(Piece::Kind kind, uint64_t at, uint64_t length) { AddPiece((EntryId)(_entries.size() - 1), kind, at, length); }
  // Pieces for an entry that has none yet, or whose pieces were added last.
  void AddPiece(EntryId id, Piece::Kind kind, uint64_t at, uint64_t length);
  // Text the tree keeps for its entries' names and link targets.
  Text Keep(std::string_view text);
  // The same for text written in place: room for at most `most` bytes,
  // then the bytes written there kept, up to the next TextRoom.
  char *TextRoom(size_t most);
  Text KeepWritten(size_t size);
  // Gives a file its dataKey (non-zero), once its size and link count are
  // set. Keys given in growing order are all different, which
  // MayShareData tells without a pass.
  void SetDataKey(Entry &entry, uint64_t key) {
    entry.dataKey = key;
    if (entry.links == 1 || entry.size == 0)
      return;
    _keysRepeat = _keysRepeat || key <= _lastKey;
    _lastKey = key;
  }
  // The plain ISO 9660 tree: a file that has older versions beside it took
  // the plain name; this is its own version, so that "NAME;N" finds it by
  // that number alone. Ids given in growing order.
  void SetHeadVersion(EntryId id, uint32_t version) { _headVersions.emplace_back(id, version); }
  // Leaves an entry without children out; ids close up in Finish.
  void Remove(EntryId id) { _removed.push_back(id); }
  uint64_t AddInline(const Byte *p, size_t size);
  void SetDecoder(EntryId id, std::unique_ptr<DataDecoder> decoder);
  // Bytes of the stored pieces, for a decoder.
  int64_t ReadStored(EntryId id, uint64_t offset, void *buffer, size_t count, std::string *reason) const;
  // Sets each directory's children and childCount, in the order added,
  // once the removed entries are gone.
  void Finish();
  // Memory held for an entry beyond the tables (a decoder's own), charged
  // with the rest.
  void Charge(uint64_t bytes);
  // Whether the tables have passed what the image's share allows: building
  // goes on, but the tree is to be refused (with OverMemoryReason).
  bool OverMemory() const { return _overMemory; }
  static const char *OverMemoryReason() {
    return "the tree would take more memory than an image of this size may (directories or records shared "
           "many times over)";
  }

  TreeKind Kind() const override { return _kind; }
  const Entry &Root() const override { return _entries[kRootId]; }
  const Entry *Get(EntryId id) const override { return id < _entries.size() ? &_entries[id] : nullptr; }
  std::vector<const Entry *> Children(const Entry &dir) const override;
  const Entry *Child(const Entry &dir, std::string_view name) const override;
  const Entry *Find(std::string_view path) const override;
  std::string PathOf(const Entry &entry) const override;
  int64_t Read(const Entry &file, uint64_t offset, void *buffer, size_t count,
               std::string *reason = nullptr) const override;
  bool ImageRun(const Entry &file, uint64_t *offset) const override;
  bool MayShareData() const override { return _keysRepeat; }
  bool SameData(const Entry &a, const Entry &b) const override;

 private:
  struct Span {
    uint32_t first = 0, count = 0;
  };

  TreeKind _kind;
  std::shared_ptr<const ImageSource> _source;
  bool _foldCase;
  // Every table's chunks and the text blocks; goes after them.
  NCommon::ChunkArena _memory;
  ChunkedTable<Entry, 8> _entries;
  ChunkedTable<Span, 12> _pieceSpans;  // per entry
  // A piece as kept: its kind in the top bits of where it lies.
  struct StoredPiece {
    uint64_t atAndKind;
    uint64_t length;
  };
  static const unsigned kKindShift = 62;
  static const uint64_t kAtMask = ((uint64_t)1 << kKindShift) - 1;
  ChunkedTable<StoredPiece, 12> _pieces;
  std::vector<Byte> _inlineBytes;
  std::vector<std::unique_ptr<DataDecoder>> _decoders;  // per entry, mostly null
  ChunkedTable<Span, 12> _childSpans;  // per entry, into _children
  std::vector<EntryId> _children;
  std::vector<EntryId> _removed;
  std::vector<std::pair<EntryId, uint32_t>> _headVersions;  // by id
  uint64_t _lastKey = 0;
  bool _keysRepeat = false;
  TreeMemory *_charged;
  uint64_t _chargedBytes = 0;
  bool _overMemory = false;
  // Names and link targets side by side in blocks of _memory, each with
  // its NUL; a long one in a block of its own.
  std::vector<std::unique_ptr<char[]>> _longTexts;
  size_t _textLeft = 0;
  char *_textAt = nullptr;
  char *_room = nullptr;  // given by TextRoom
  // While every directory's children are added side by side, the spans
  // are kept as entries come and Finish has nothing to sort.
  bool _sideBySide = true;
  // Look-up by name, made on the first Child call: ids sorted by parent,
  // then name.
  mutable std::once_flag _indexOnce;
  mutable std::vector<EntryId> _byName;

  void Compact();
  // The bytes the image gives from offset, fewer where it ends (ended) or
  // fails; *damaged the first damaged block, if any.
  size_t ReadWhatIsThere(uint64_t offset, Byte *dest, size_t count, bool &ended, int64_t *damaged) const;
  const Entry *ChildExact(const Entry &dir, std::string_view name, bool preferDirectory) const;
  const Entry *ChildOf(const Entry &dir, std::string_view name, bool preferDirectory) const;
  const Entry *ChildByName(const Entry &dir, std::string_view name, bool preferDirectory) const;
  EntryId ChildAt(const Span &s, uint32_t i) const { return _sideBySide ? s.first + i : _children[s.first + i]; }
};

}  // namespace disc
