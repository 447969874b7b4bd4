// The UDF tree: file set 0 of logical volume 0, read at every revision,
// with each path its own entry and hard links sharing their item.
#include <algorithm>
#include <string>
#include <vector>

#include "../Udf/UdfReader.h"
#include "DiscText.h"
#include "DiscTime.h"
#include "TreeBuild.h"

namespace disc {

namespace {

using namespace NArchive::NUdf;

class QuietProgress : public CProgressVirt {
 public:
  HRESULT ReportTotal(UInt64) override { return S_OK; }
  HRESULT CheckCancel() override { return S_OK; }
  HRESULT ReportCompleted(UInt64) override { return S_OK; }
};

std::string RefusalReason(const CVolumeReader &reader, HRESULT result) {
  if (result != S_FALSE)
    return "UDF: the image could not be read";
  return std::string("UDF: ") + FailReasonText(reader.Failure);
}

// Where the file's data lie, as the reader maps them through its
// partitions; zeros for extents never recorded.
uint64_t AddExtents(TableTree &tree, const CVolumeReader &reader, const CItem &item) {
  CRecordVector<CDataPiece> pieces;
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
    case NLayout::kFileTypeDirectory: return EntryKind::Directory;
    case NLayout::kFileTypeSymlink: return EntryKind::Symlink;
    case NLayout::kFileTypeBlockDevice: return EntryKind::BlockDevice;
    case NLayout::kFileTypeCharDevice: return EntryKind::CharDevice;
    case NLayout::kFileTypeFifo: return EntryKind::Fifo;
    case NLayout::kFileTypeSocket: return EntryKind::Socket;
    default: return EntryKind::File;
  }
}

// ECMA-167 4/14.9.5: five bits (delete, change attributes, execute, write,
// read) for other, group and owner; the POSIX bits are three of each.
uint32_t PosixMode(uint32_t permissions) {
  uint32_t mode = 0;
  for (unsigned who = 0; who < 3; who++)
    mode |= ((permissions >> (5 * who)) & 7) << (3 * who);
  return mode;
}

std::string Revision(UInt16 revision) {
  if (revision == 0)
    return std::string();
  const char digits[] = {(char)('0' + ((revision >> 8) & 0xF)), '.', (char)('0' + ((revision >> 4) & 0xF)),
                         (char)('0' + (revision & 0xF)), 0};
  return digits;
}

std::string FromUtf16(const UString &s) {
  std::string bytes;
  for (const char16_t c : s) {
    bytes += (char)(c >> 8);
    bytes += (char)c;
  }
  return FromUtf16Be(reinterpret_cast<const Byte *>(bytes.data()), bytes.size());
}

}  // namespace

BuiltTree BuildUdfTree(const std::shared_ptr<const ImageSource> &source) {
  BuiltTree built;
  built.info.kind = TreeKind::Udf;
  CVolumeReader reader;
  QuietProgress progress;
  CMyComPtr<IInStream> stream(NewSourceStream(source));
  CReadOptions options;
  options.AllRevisions = true;
  const HRESULT result = reader.Open(stream, &progress, options);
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
  built.info.revision = Revision(vol.UdfRevision);
  built.info.created = FromUdfTimestamp(fileSet.RecordingTime);
  const CPrimaryVolume &primary = reader.PrimaryVolume;
  if (primary.Present) {
    built.info.volumeSet = FromDString(primary.VolumeSetId, sizeof primary.VolumeSetId);
    const Byte *id = primary.ApplicationId;
    built.info.applicationId.assign(reinterpret_cast<const char *>(id),
                                    std::find(id, id + sizeof primary.ApplicationId, 0) - id);
    built.info.modified = FromUdfTimestamp(primary.RecordingTime);
  }
  for (unsigned i = 1; i < reader.LogVols.Size(); i++)
    built.info.skipped.push_back("logical volume " + std::to_string(i) + " (\"" +
                                 FromDString(reader.LogVols[i].Identifier, 128) +
                                 "\"): only the first logical volume is served");

  auto tree = std::make_unique<TableTree>(TreeKind::Udf, source, false);
  const CRecordVector<CRef> &refs = fileSet.Refs;
  std::vector<std::string> paths(refs.Size());  // for the entries left out
  for (unsigned r = 0; r < refs.Size(); r++) {
    const CRef &ref = refs[r];
    Entry e;
    e.parent = ref.Parent < 0 ? kNoEntry : (EntryId)ref.Parent;
    const CFile &file = reader.Files[(unsigned)ref.FileIndex];
    const CItem *item = file.ItemIndex >= 0 ? &reader.Items[(unsigned)file.ItemIndex] : nullptr;
    if (r > 0) {
      e.name = FromDChars(file.Identifier.Data(), file.Identifier.Size());
      const std::string &parent = paths[(unsigned)ref.Parent];
      paths[r] = parent.empty() ? e.name : parent + "/" + e.name;
    }
    e.hidden = (file.FileCharacteristics & NLayout::kCharHidden) != 0;
    e.kind = item ? KindOf(*item) : EntryKind::Directory;
    tree->Add(std::move(e));
    if (!item)
      continue;
    Entry &added = tree->At((EntryId)r);
    added.modified = FromUdfTimestamp(item->ModificationTime);
    added.accessed = FromUdfTimestamp(item->AccessTime);
    added.changed = FromUdfTimestamp(item->AttributeTime);
    if (item->HasCreationTime)
      added.created = FromUdfTimestamp(item->CreationTime);
    added.hasMode = true;
    added.mode = PosixMode(item->Permissions);
    // OSTA UDF 3.3.3.1: 0xFFFFFFFF records no owner.
    added.hasOwner = item->Uid != 0xFFFFFFFF || item->Gid != 0xFFFFFFFF;
    added.uid = item->Uid;
    added.gid = item->Gid;
    added.links = item->LinkCount;
    if (added.kind == EntryKind::File) {
      added.size = AddExtents(*tree, reader, *item);
      added.dataKey = (uint64_t)file.ItemIndex + 1;
    } else if (added.kind == EntryKind::Symlink) {
      UString target;
      if (reader.ReadSymlink(*item, target) == FailReason::None)
        added.linkTarget = FromUtf16(target);
    }
    for (const CSkippedEntry &skip : item->Skipped) {
      std::string name = "(the entries after the last one read)";
      if (skip.FileIndex >= 0) {
        const CFile &gone = reader.Files[(unsigned)skip.FileIndex];
        name = FromDChars(gone.Identifier.Data(), gone.Identifier.Size());
      }
      const std::string where = paths[r].empty() ? name : paths[r] + "/" + name;
      built.info.skipped.push_back(where + ": " + FailReasonText(skip.Reason));
    }
  }
  built.info.entries = refs.Size() > 0 ? refs.Size() - 1 : 0;
  tree->Finish();
  built.info.served = true;
  built.tree = std::move(tree);
  return built;
}

}  // namespace disc
