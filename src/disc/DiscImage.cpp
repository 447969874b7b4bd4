// Opening an image for the view: a look at its first sectors says which
// trees it holds; each tree is read on first use, once.
#include <algorithm>
#include <array>
#include <mutex>

#include "../platform/PositionalFile.h"
#include "../source/AudioWav.h"
#include "../source/DiscOpen.h"
#include "BootCatalog.h"
#include "DefaultTree.h"
#include "DiscProbe.h"
#include "TreeBuild.h"

namespace disc {

using source::MemorySource;

namespace {

// The order in which Trees() lists them. The default tree is chosen separately, in
// ChooseDefault().
const TreeKind kOrder[] = {TreeKind::Udf, TreeKind::RockRidge, TreeKind::Joliet, TreeKind::Iso9660};

// Turns the opened layout into the table the view shows. Sessions are derived from the tracks,
// which must therefore come grouped by session: tracks 1 and 2 of session 1 and track 3 of session
// 2 give two sessions, 1 to 2 and 3 to 3.
Contents ContentsOf(const source::OpenedDisc &d) {
  Contents c;
  c.container = d.layout.container;
  for (const source::Track &t : d.layout.tracks) {
    TrackEntry e;
    e.number = t.number;
    e.session = t.session;
    e.kind = source::TrackKindName(t.kind);
    e.format = source::TrackFormatName(t);
    // Start and length leave the pregap out: a track at 1000 with length 5000 and pregap 150 is
    // listed at 1150 with length 4850. A pregap as long as the track or longer gives length 0.
    e.start = (int64_t)t.start + t.pregap;
    e.length = t.length > t.pregap ? t.length - t.pregap : 0;
    c.tracks.push_back(e);
    if (c.sessions.empty() || c.sessions.back().number != t.session) {
      SessionEntry s;
      s.number = t.session;
      s.firstTrack = t.number;
      s.start = e.start;
      c.sessions.push_back(s);
    }
    // Set again for each track, so the last one seen in the session stays.
    c.sessions.back().lastTrack = t.number;
  }
  c.readTrack = d.track;
  c.readSession = d.session;
  c.volumeStart = d.volumeStart;
  return c;
}

// One opened disc. The constructor reads the boot catalog; trees, their list and the default
// choice are made on demand inside const methods, each under its own once_flag, so that concurrent
// callers share one result.
class DiscImage : public Disc {
 public:
  // source: the blocks read, empty for a disc without data (audio only),
  // which has no tree.
  DiscImage(std::shared_ptr<const ImageSource> source, DiscProbe probe, source::OpenedDisc opened,
            const OpenOptions &options)
      : _source(std::move(source)),
        _probe(std::move(probe)),
        _opened(std::move(opened)),
        _contents(ContentsOf(_opened)),
        _options(options),
        _treeMemory(TreeMemory::ShareOf(_source->Size())) {
    // A damaged catalog does not fail the open: it leaves its reason in _bootReason, and the trees
    // can still be read.
    if (_probe.bootRecord)
      ReadBootEntries(*_source, _probe.bootCatalogBlock, _boot, _bootReason);
  }

  uint64_t ImageSize() const override { return _source->Size(); }
  bool HoldsData() const { return _opened.blocks != nullptr; }

  const Contents &TableOfContents() const override { return _contents; }
  // 0 when the number names no audio track.
  uint64_t TrackWavSize(unsigned number) const override {
    const source::Track *t = AudioTrack(number);
    return t ? source::WavSize(*t) : 0;
  }
  // AudioTrack() has checked the file index, so the subscript is in range; a number it does not
  // find gives -1.
  int64_t ReadTrackWav(unsigned number, uint64_t offset, void *buffer, size_t count) const override {
    const source::Track *t = AudioTrack(number);
    return t ? source::ReadWav(*t, *_opened.files[t->file], offset, buffer, count) : -1;
  }

  // The first call builds every tree present, which can be slow on a large image. InfoOf() goes
  // through Built(), whose flags are separate from _treesOnce, so the nested call_once does not
  // wait on itself.
  const std::vector<TreeInfo> &Trees() const override {
    std::call_once(_treesOnce, [this] {
      for (TreeKind kind : kOrder) {
        if (!Present(kind))
          continue;
        if (const TreeInfo *info = InfoOf(kind))
          _trees.push_back(*info);
      }
    });
    return _trees;
  }

  // A present tree that is not served still gives its info; the exception is UDF without a
  // recognition sequence. The pointer is into _built and lasts as long as the disc.
  const TreeInfo *InfoOf(TreeKind kind) const override {
    if (!Present(kind))
      return nullptr;
    const BuiltTree &b = Built(kind);
    // As Trees() leaves it out: a UDF volume nothing on the image names.
    if (kind == TreeKind::Udf && !b.info.served && !_probe.udfRecognised)
      return nullptr;
    return &b.info;
  }

  const Tree *GetTree(TreeKind kind) const override {
    if (!Present(kind))
      return nullptr;
    return Built(kind).tree.get();
  }

  const Tree *DefaultTree() const override { return ChooseDefault().tree; }
  // UDF and Rock Ridge are both built when present, because ChooseDefaultTree() compares their
  // files before it prefers one.
  DefaultChoice ChooseDefault() const override {
    std::call_once(_defaultOnce, [this] {
      ServedTrees served;
      served.udf = GetTree(TreeKind::Udf);
      served.rockRidge = GetTree(TreeKind::RockRidge);
      // Taken from the descriptors and not from the trees: it only words the reason given for UDF.
      served.isoSide = Present(TreeKind::Iso9660) || Present(TreeKind::Joliet);
      // The plainer trees only where the richer ones are not served.
      if (!served.udf && !served.rockRidge)
        served.joliet = GetTree(TreeKind::Joliet);
      // With Joliet served and nothing richer, the plain ISO 9660 tree is not built here.
      if (!served.udf && !served.rockRidge && !served.joliet)
        served.iso9660 = GetTree(TreeKind::Iso9660);
      _default = ChooseDefaultTree(served);
    });
    return _default;
  }

  const std::vector<BootEntry> &BootEntries() const override { return _boot; }
  const std::string &BootReason() const override { return _bootReason; }
  int64_t ReadBoot(const BootEntry &entry, uint64_t offset, void *buffer, size_t count) const override {
    return ReadBootImage(*_source, entry, offset, buffer, count);
  }

  int64_t ReadImage(uint64_t offset, void *buffer, size_t count) const override {
    return _source->ReadAt(offset, buffer, count);
  }
  // Gives kCannotSend when no file lies behind the source, as with an image in memory. The
  // assertion lets SendTo's own value pass through unchanged.
  int64_t SendImage(uint64_t offset, uint64_t count, int out, int *error) const override {
    const NPlatform::PositionalFile *file = _source->File();
    static_assert(kCannotSend == NPlatform::PositionalFile::kCannotSend, "one value for both");
    return file ? file->SendTo(offset, count, out, error) : kCannotSend;
  }

  // A tree the image may hold: UDF is tried on every image, as the exports
  // do; the others only where their descriptors are.
  bool Present(TreeKind kind) const {
    if (!HoldsData())
      return false;
    switch (kind) {
      case TreeKind::Udf:
        return true;
      case TreeKind::RockRidge:
        return _probe.rockRidge.declared;
      case TreeKind::Joliet:
        return _probe.joliet;
      case TreeKind::Iso9660:
        return _probe.primary;
    }
    return false;
  }

  // Callers check Present() first. TreeKind's values index _once and _built, so they must stay
  // within 0 to 3. If a build throws, call_once leaves the flag unset and the next call tries
  // again.
  const BuiltTree &Built(TreeKind kind) const {
    const unsigned k = (unsigned)kind;
    std::call_once(_once[k], [this, kind, k] {
      _built[k] = kind == TreeKind::Udf ? BuildUdfTree(_source, _treeMemory, _options.deleted)
                                        : BuildIsoTree(_source, _treeMemory, kind, &_probe.rockRidge);
      // The ISO trees share the primary's volume, whatever their own say.
      if (kind != TreeKind::Udf)
        _built[k].info.claimedSize = _probe.isoClaimedSize;
    });
    return _built[k];
  }

 private:
  // Also checks that the track's file was opened, which ReadTrackWav() relies on.
  const source::Track *AudioTrack(unsigned number) const {
    for (const source::Track &t : _opened.layout.tracks)
      if (t.number == number && t.kind == source::TrackKind::Audio && t.file < _opened.files.size())
        return &t;
    return nullptr;
  }

  std::shared_ptr<const ImageSource> _source;
  DiscProbe _probe;
  source::OpenedDisc _opened;
  // Must stay below _opened, since the constructor fills it from that member and members are
  // initialised in declaration order.
  Contents _contents;
  OpenOptions _options;
  // Declared before the trees, so that it outlives them: they give their
  // charge back as they go.
  mutable TreeMemory _treeMemory;
  // By TreeKind.
  mutable std::once_flag _once[4], _treesOnce, _defaultOnce;
  // Its tree pointer refers into _built.
  mutable DefaultChoice _default;
  mutable BuiltTree _built[4];
  mutable std::vector<TreeInfo> _trees;
  std::vector<BootEntry> _boot;
  std::string _bootReason;
};

std::unique_ptr<Disc> OpenOpened(source::OpenedDisc opened, OpenResult *result, const OpenOptions &options) {
  // blocks is copied, not moved, because HoldsData() later tests opened.blocks. An audio disc gets
  // an empty source, so _source is never null.
  std::shared_ptr<const ImageSource> blocks = opened.blocks ? opened.blocks : MemorySource("", 0);
  DiscProbe probe;
  if (opened.blocks)
    probe = ProbeDisc(*blocks);
  auto disc = std::make_unique<DiscImage>(std::move(blocks), std::move(probe), std::move(opened), options);
  const bool isoSide = disc->Present(TreeKind::Iso9660) || disc->Present(TreeKind::Joliet);
  bool udfFound = false;
  // Tried only without ISO descriptors, so that opening a bridge builds no tree. A UDF volume that
  // is recognised but yields no tree still counts, through Trees(), and its info can be shown.
  if (!isoSide && disc->HoldsData())
    udfFound = disc->GetTree(TreeKind::Udf) != nullptr || !disc->Trees().empty();
  // A disc of audio tracks opens, so that its tracks can be listed.
  const std::vector<TrackEntry> &tracks = disc->TableOfContents().tracks;
  // Applies only without data blocks: a disc whose data holds no known file system is refused even
  // if it has audio tracks too.
  const bool audio = !disc->HoldsData() &&
                     std::any_of(tracks.begin(), tracks.end(), [](const TrackEntry &t) { return t.kind == "audio"; });
  if (!isoSide && !udfFound && !audio) {
    if (result) {
      result->status = OpenResult::NoFileSystem;
      result->message = "no UDF or ISO 9660 file system found";
    }
    return nullptr;
  }
  // Clears what an earlier open may have left in the caller's result.
  if (result)
    *result = OpenResult();
  return disc;
}

// Only what selects and reads the disc goes down; options.deleted is used later, by the UDF build.
source::Selection SelectionOf(const OpenOptions &options) {
  source::Selection s;
  s.session = options.session;
  s.track = options.track;
  s.sector = options.sector;
  s.progress = options.progress;
  return s;
}

void Refused(OpenResult *result, const std::string &reason) {
  if (result) {
    result->status = OpenResult::Refused;
    result->message = reason;
  }
}

}  // namespace

// The answer of a Disc that does not override it; static, so that the reference stays valid.
const Contents &Disc::TableOfContents() const {
  static const Contents none;
  return none;
}

std::unique_ptr<Disc> Disc::Open(const std::string &utf8Path, OpenResult *result, const OpenOptions &options) {
  source::OpenedDisc opened;
  std::string reason;
  int error = 0;
  switch (source::OpenDisc(utf8Path, SelectionOf(options), &opened, &reason, &error)) {
    case source::DiscStatus::CannotOpen:
      if (result) {
        result->status = OpenResult::CannotOpen;
        result->error = error;
        result->message = "cannot open " + utf8Path;
      }
      return nullptr;
    case source::DiscStatus::Refused:
      Refused(result, reason);
      return nullptr;
    case source::DiscStatus::Ok:
      break;
  }
  return OpenOpened(std::move(opened), result, options);
}

std::unique_ptr<Disc> Disc::OpenMemory(const void *data, size_t size, OpenResult *result,
                                       const OpenOptions &options) {
  return OpenSource(MemorySource(data, size), result, options);
}

std::unique_ptr<Disc> Disc::OpenSource(std::shared_ptr<const ImageSource> bytes, OpenResult *result,
                                       const OpenOptions &options) {
  source::OpenedDisc opened;
  std::string reason;
  // There is no path to report here, so every failure becomes Refused with its reason.
  if (source::OpenDiscBytes(std::move(bytes), SelectionOf(options), &opened, &reason) != source::DiscStatus::Ok) {
    Refused(result, reason);
    return nullptr;
  }
  return OpenOpened(std::move(opened), result, options);
}

}  // namespace disc
