// A tree with the disc's audio tracks beside it: the data tree's entries
// copied, their bytes read from the tree they came from, and a folder
// "tracks" of WAV files read from the disc.
#include <cstdio>
#include <vector>

#include "TableTree.h"

namespace disc {

namespace {

class FromTree : public DataDecoder {
  const Tree &_tree;
  const Entry &_entry;

 public:
  FromTree(const Tree &tree, const Entry &entry) : _tree(tree), _entry(entry) {}
  int64_t Read(EntryId, uint64_t offset, void *buffer, size_t count, std::string *reason) const override {
    return _tree.Read(_entry, offset, buffer, count, reason);
  }
};

class FromTrack : public DataDecoder {
  const Disc &_disc;
  unsigned _number;

 public:
  FromTrack(const Disc &disc, unsigned number) : _disc(disc), _number(number) {}
  int64_t Read(EntryId, uint64_t offset, void *buffer, size_t count, std::string *reason) const override {
    const int64_t n = _disc.ReadTrackWav(_number, offset, buffer, count);
    if (n < 0 && reason)
      *reason = "the track cannot be read there";
    return n;
  }
};

}  // namespace

std::unique_ptr<Tree> TreeWithTracks(const Disc &disc, const Tree *tree) {
  std::vector<unsigned> audio;
  for (const TrackEntry &t : disc.TableOfContents().tracks)
    if (disc.TrackWavSize(t.number) > 0)
      audio.push_back(t.number);
  if (audio.empty())
    return nullptr;
  auto out = std::make_unique<TableTree>(tree ? tree->Kind() : TreeKind::Iso9660, source::MemorySource("", 0), false);
  Entry root = tree ? tree->Root() : Entry();
  root.kind = EntryKind::Directory;
  root.parent = kNoEntry;
  out->Add(root);
  if (tree) {
    // Breadth first, so that each directory's children are added side by
    // side as the table likes them.
    std::vector<std::pair<const Entry *, EntryId>> queue{{&tree->Root(), kRootId}};
    for (size_t i = 0; i < queue.size(); i++) {
      const auto [from, to] = queue[i];
      for (const Entry *child : tree->Children(*from)) {
        Entry e = *child;
        e.parent = to;
        const EntryId id = out->Add(e);
        if (child->kind == EntryKind::Directory)
          queue.push_back({child, id});
        else if (child->kind == EntryKind::File && child->size > 0)
          out->SetDecoder(id, std::make_unique<FromTree>(*tree, *child));
      }
    }
  }
  Entry folder = root;
  folder.name = out->Keep("tracks");
  folder.parent = kRootId;
  folder.dataKey = 0;
  const EntryId dir = out->Add(folder);
  for (unsigned number : audio) {
    char name[32];
    std::snprintf(name, sizeof name, "track%02u.wav", number);
    Entry e;
    e.parent = dir;
    e.kind = EntryKind::File;
    e.name = out->Keep(name);
    e.size = disc.TrackWavSize(number);
    e.modified = root.modified;
    e.links = 1;
    const EntryId id = out->Add(e);
    out->SetDecoder(id, std::make_unique<FromTrack>(disc, number));
  }
  out->Finish();
  return out;
}

}  // namespace disc
