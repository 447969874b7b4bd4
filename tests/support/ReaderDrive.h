// Runs the two readers straight on bytes in memory, as the fuzz targets do
// and the replay test repeats: the open, and after a successful one every
// name of the tree decoded and the boot image read. Header-only so that
// the fuzz build, which compiles no test support, can use it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "Iso/IsoReader.h"
#include "MemoryStream.h"
#include "Udf/UdfReader.h"

namespace reader_drive {

inline void DecodeIsoNames(const NArchive::NIso::CDir &dir, bool joliet, unsigned depth) {
  for (unsigned i = 0; i < dir.Children.Size(); i++) {
    const NArchive::NIso::CDir &child = dir.Children[i];
    (void)(joliet ? child.GetJolietName() : child.GetRawName());
    // The reader bounds the depth; this only keeps a broken bound from
    // overflowing the caller's stack first.
    if (depth < 4096)
      DecodeIsoNames(child, joliet, depth + 1);
  }
}

inline void ReadIsoBootImage(NArchive::NIso::CVolumeReader &reader) {
  const UInt64 size = reader.GetBootEntryImageSize(0);
  UInt64 reported = 0;
  reader.ReadBootImage(nullptr, reported);
  if (size > 0 && size <= (8u << 20)) {
    std::vector<Byte> buffer((size_t)size);
    reader.ReadBootImage(buffer.data(), reported);
  }
}

// S_OK when the bytes opened as ISO 9660.
inline HRESULT DriveIsoReader(const uint8_t *data, size_t size) {
  CRefPtr<IInStream> stream = new CMemoryInStream(data, size);
  NArchive::NIso::CVolumeReader reader;
  const HRESULT result = reader.Open(stream);
  if (result == S_OK) {
    DecodeIsoNames(reader.RootDir, reader.IsJoliet(), 0);
    ReadIsoBootImage(reader);
  }
  return result;
}

// Every item's data, read through the reader's mapping of its partition
// and as pieces, and every symbolic link's target; a megabyte at most each.
inline void ReadUdfItems(NArchive::NUdf::CVolumeReader &reader) {
  std::vector<Byte> buffer;
  CRecordVector<NArchive::NUdf::CDataPiece> pieces;
  for (unsigned i = 0; i < reader.Items.Size(); i++) {
    const NArchive::NUdf::CItem &item = reader.Items[i];
    buffer.resize((size_t)(item.Size < (1u << 20) ? item.Size : (1u << 20)));
    UInt32 done = 0;
    reader.ReadData(item, 0, buffer.data(), (UInt32)buffer.size(), done);
    reader.GetDataPieces(item, pieces);
    UString target;
    if (item.IcbTag.FileType == NArchive::NUdf::NLayout::kFileTypeSymlink)
      reader.ReadSymlink(item, target);
  }
}

// S_OK when the bytes opened as UDF as the exports read it; then read
// again at every revision, as the disc view does, with every item's data.
inline HRESULT DriveUdfReader(const uint8_t *data, size_t size) {
  CRefPtr<IInStream> stream = new CMemoryInStream(data, size);
  NArchive::NUdf::CVolumeReader reader;
  const HRESULT result = reader.Open(stream, nullptr);
  NArchive::NUdf::CVolumeReader all;
  NArchive::NUdf::CReadOptions options;
  options.AllRevisions = true;
  if (all.Open(stream, nullptr, options) == S_OK)
    ReadUdfItems(all);
  return result;
}

}  // namespace reader_drive
