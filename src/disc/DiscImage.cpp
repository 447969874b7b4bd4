// Opening an image for the view: a look at its first sectors says which
// trees it holds; each tree is read on first use, once.
#include <array>
#include <mutex>

#include "../platform/PositionalFile.h"
#include "../source/Decompress.h"
#include "BootCatalog.h"
#include "DefaultTree.h"
#include "DiscProbe.h"
#include "TreeBuild.h"

namespace disc {

using source::MemorySource;
using source::OpenFileSource;

namespace {

const TreeKind kOrder[] = {TreeKind::Udf, TreeKind::RockRidge, TreeKind::Joliet, TreeKind::Iso9660};

class DiscImage : public Disc {
 public:
  DiscImage(std::shared_ptr<const ImageSource> source, DiscProbe probe, const OpenOptions &options)
      : _source(std::move(source)),
        _probe(std::move(probe)),
        _options(options),
        _treeMemory(TreeMemory::ShareOf(_source->Size())) {
    if (_probe.bootRecord)
      ReadBootEntries(*_source, _probe.bootCatalogBlock, _boot, _bootReason);
  }

  uint64_t ImageSize() const override { return _source->Size(); }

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
  DefaultChoice ChooseDefault() const override {
    std::call_once(_defaultOnce, [this] {
      ServedTrees served;
      served.udf = GetTree(TreeKind::Udf);
      served.rockRidge = GetTree(TreeKind::RockRidge);
      served.isoSide = Present(TreeKind::Iso9660) || Present(TreeKind::Joliet);
      // The plainer trees only where the richer ones are not served.
      if (!served.udf && !served.rockRidge)
        served.joliet = GetTree(TreeKind::Joliet);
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
  int64_t SendImage(uint64_t offset, uint64_t count, int out, int *error) const override {
    const NPlatform::PositionalFile *file = _source->File();
    static_assert(kCannotSend == NPlatform::PositionalFile::kCannotSend, "one value for both");
    return file ? file->SendTo(offset, count, out, error) : kCannotSend;
  }

  // A tree the image may hold: UDF is tried on every image, as the exports
  // do; the others only where their descriptors are.
  bool Present(TreeKind kind) const {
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
  std::shared_ptr<const ImageSource> _source;
  DiscProbe _probe;
  OpenOptions _options;
  // Declared before the trees, so that it outlives them: they give their
  // charge back as they go.
  mutable TreeMemory _treeMemory;
  // By TreeKind.
  mutable std::once_flag _once[4], _treesOnce, _defaultOnce;
  mutable DefaultChoice _default;
  mutable BuiltTree _built[4];
  mutable std::vector<TreeInfo> _trees;
  std::vector<BootEntry> _boot;
  std::string _bootReason;
};

std::unique_ptr<Disc> OpenSource(std::shared_ptr<const ImageSource> source, OpenResult *result,
                                 const OpenOptions &options) {
  DiscProbe probe = ProbeDisc(*source);
  auto disc = std::make_unique<DiscImage>(std::move(source), std::move(probe), options);
  const bool isoSide = disc->Present(TreeKind::Iso9660) || disc->Present(TreeKind::Joliet);
  bool udfFound = false;
  if (!isoSide)
    udfFound = disc->GetTree(TreeKind::Udf) != nullptr || !disc->Trees().empty();
  if (!isoSide && !udfFound) {
    if (result) {
      result->status = OpenResult::NoFileSystem;
      result->message = "no UDF or ISO 9660 file system found";
    }
    return nullptr;
  }
  if (result)
    *result = OpenResult();
  return disc;
}

}  // namespace

std::unique_ptr<Disc> Disc::Open(const std::string &utf8Path, OpenResult *result, const OpenOptions &options) {
  int error = 0;
  std::shared_ptr<ImageSource> file = OpenFileSource(utf8Path, &error);
  if (!file) {
    if (result) {
      result->status = OpenResult::CannotOpen;
      result->error = error;
      result->message = "cannot open " + utf8Path;
    }
    return nullptr;
  }
  std::string why;
  std::shared_ptr<const ImageSource> image = source::Decompressed(std::move(file), &why, options.progress);
  if (!image) {
    if (result) {
      result->status = OpenResult::Refused;
      result->message = why;
    }
    return nullptr;
  }
  return OpenSource(std::move(image), result, options);
}

std::unique_ptr<Disc> Disc::OpenMemory(const void *data, size_t size, OpenResult *result,
                                       const OpenOptions &options) {
  return OpenSource(MemorySource(data, size), result, options);
}

}  // namespace disc
