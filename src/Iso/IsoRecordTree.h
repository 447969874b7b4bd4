// The directory hierarchy as flat records decoded where they lie: one
// buffer per directory extent, no allocation per record. Read with the
// bounds and failures of CVolumeReader's own walk, for callers that build
// their own model and want none of the reader's.
#pragma once

#include <memory>
#include <vector>

#include "../common/ReadFailure.h"
#include "ImageBytes.h"
#include "IsoRecords.h"

namespace NArchive {
namespace NIso {

struct CRecordRef : public CRecordFields {
  const Byte *FileId = nullptr;     // FileIdSize bytes
  const Byte *SystemUse = nullptr;  // SystemUseSize bytes
  // A file joined from several extents: Parts[FirstPart ..]; 0 for the
  // record's own extent.
  UInt32 FirstPart = 0, PartCount = 0;
  // A directory: its records in Nodes, in disc order, less "." and "..".
  UInt32 FirstChild = 0, ChildCount = 0;
  // A directory read: Extents[Bytes] holds its records' bytes; kNotRead
  // for anything else.
  static const UInt32 kNotRead = ~(UInt32)0;
  UInt32 Bytes = kNotRead;
};

struct CRecordTree {
  std::vector<CRecordRef> Nodes;  // [0] is the root
  std::vector<CExtentPart> Parts;
  // A caller done with a directory's records may free them here.
  std::vector<std::unique_ptr<Byte[]>> Extents;

  unsigned NumExtents(const CRecordRef &r) const { return r.PartCount ? r.PartCount : 1; }
  CExtentPart GetExtent(const CRecordRef &r, unsigned i) const {
    return r.PartCount ? Parts[r.FirstPart + i] : CExtentPart{r.ExtentLocation, r.DataLength, 0};
  }
};

// The hierarchy below root. None, or why it was refused (tree then holds
// what was read before).
FailReason ReadRecordTree(const CReadImageBytes &read, UInt64 imageSize, const CRecordFields &root,
                          CRecordTree &tree);

}  // namespace NIso
}  // namespace NArchive
