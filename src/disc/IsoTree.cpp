// The ISO 9660 trees: the Joliet tree the exports serve, or the primary
// descriptor's tree, each from the reader's records.
#include <cstring>
#include <vector>

#include "../Iso/IsoReader.h"
#include "DiscText.h"
#include "DiscTime.h"
#include "IsoNames.h"
#include "TreeBuild.h"

namespace disc {

namespace {

using namespace NArchive::NIso;

struct Walk {
  const CDir *dir;
  EntryId id;
};

std::string IsoLabel(const CVolumeDescriptor &d, bool joliet) {
  return joliet ? FromJolietChars(d.VolumeId, sizeof d.VolumeId) : FromIsoChars(d.VolumeId, sizeof d.VolumeId);
}

void FillVolumeInfo(TreeInfo &info, const CVolumeDescriptor &d, bool joliet) {
  info.label = IsoLabel(d, joliet);
  info.volumeSet = joliet ? FromJolietChars(d.VolumeSetId, sizeof d.VolumeSetId)
                          : FromIsoChars(d.VolumeSetId, sizeof d.VolumeSetId);
  info.applicationId = joliet ? FromJolietChars(d.ApplicationId, sizeof d.ApplicationId)
                              : FromIsoChars(d.ApplicationId, sizeof d.ApplicationId);
  info.created = FromVolumeDate(d.CreationTime);
  info.modified = FromVolumeDate(d.ModificationTime);
}

std::unique_ptr<TableTree> BuildPlain(const std::shared_ptr<const ImageSource> &source, const CVolumeReader &reader,
                                      TreeKind kind, uint64_t &entries) {
  const bool joliet = kind == TreeKind::Joliet;
  auto tree = std::make_unique<TableTree>(kind, source, kind == TreeKind::Iso9660);
  Entry root;
  root.kind = EntryKind::Directory;
  root.modified = FromRecordingDate(reader.RootDir.RecordingTime);
  tree->Add(std::move(root));
  std::vector<Walk> stack;
  stack.push_back({&reader.RootDir, kRootId});
  while (!stack.empty()) {
    const Walk w = stack.back();
    stack.pop_back();
    const CObjectVector<CDir> &children = w.dir->Children;
    std::vector<Walk> subdirs;
    for (unsigned i = 0; i < children.Size(); i++) {
      const CDir &c = children[i];
      Entry e;
      e.parent = w.id;
      e.name = joliet ? JolietName(c.FileId, c.FileId.Size()) : IsoPlainName(c.FileId, c.FileId.Size());
      e.kind = c.IsDir() ? EntryKind::Directory : EntryKind::File;
      e.hidden = c.IsHidden();
      e.modified = FromRecordingDate(c.RecordingTime);
      const EntryId id = tree->Add(std::move(e));
      if (c.IsDir()) {
        subdirs.push_back({&c, id});
      } else {
        uint64_t size = 0;
        // A file recorded in several extents comes joined from the reader.
        for (unsigned k = 0; k < c.NumExtents(); k++) {
          const CExtentPart part = c.GetExtent(k);
          tree->AddPiece(Piece::Image, (uint64_t)part.Extent * NLayout::kBlockSize, part.Length);
          size += part.Length;
        }
        Entry &added = tree->At(id);
        added.size = size;
        // Files that share their first extent share their data.
        if (size > 0)
          added.dataKey = (uint64_t)c.ExtentLocation + 1;
      }
    }
    // Depth first, children in recorded order.
    for (size_t k = subdirs.size(); k-- > 0;)
      stack.push_back(subdirs[k]);
  }
  entries = tree->Count() - 1;
  tree->Finish();
  return tree;
}

}  // namespace

IsoBuilt BuildIsoTrees(const std::shared_ptr<const ImageSource> &source, IsoTreeChoice choice) {
  IsoBuilt built;
  const TreeKind kind = choice == IsoTreeChoice::Joliet ? TreeKind::Joliet : TreeKind::Iso9660;
  built.plain.info.kind = kind;
  CVolumeReader reader;
  CMyComPtr<IInStream> stream(NewSourceStream(source));
  COpenOptions options;
  options.Tree = choice == IsoTreeChoice::Primary ? ETreeSource::Primary : ETreeSource::Exports;
  const HRESULT result = reader.Open(stream, options);
  const char *title = TreeKindTitle(kind);
  if (result != S_OK) {
    built.plain.info.reason = std::string(title) + ": the volume could not be read";
    return built;
  }
  if (reader.IsJoliet() != (kind == TreeKind::Joliet)) {
    built.plain.info.reason = std::string(title) + ": the reader chose another descriptor";
    return built;
  }
  FillVolumeInfo(built.plain.info, reader.VolumeDescriptors[(unsigned)reader.MainDescriptorIndex],
                 kind == TreeKind::Joliet);
  try {
    built.plain.tree = BuildPlain(source, reader, kind, built.plain.info.entries);
    built.plain.info.served = true;
  } catch (const std::bad_alloc &) {
    built.plain.info.reason = std::string(title) + ": out of memory";
  }
  return built;
}

}  // namespace disc
