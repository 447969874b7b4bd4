// The directory hierarchy walked one directory at a time, each directory's
// records decoded where they lie in its extent's bytes, with the walk's
// bounds (IsoWalkLimits.h). The one walk of the hierarchy: the view builds
// its model as the records come, and the reader builds its tree for the
// exports the same way (IsoDirectoryTree.cpp). Only the directory being
// read is in memory, and the walk's own stack.
#pragma once

#include <vector>

#include "../common/ReadFailure.h"
#include "ImageBytes.h"
#include "IsoRecords.h"

namespace NArchive {
namespace NIso {

struct CRecordRef : public CRecordFields {
  const Byte *FileId = nullptr;     // FileIdSize bytes
  const Byte *SystemUse = nullptr;  // SystemUseSize bytes
  UInt64 Position = 0;              // of the record, in the image
  Byte Length = 0;                  // of the record
  // A file joined from several extents: Parts[FirstPart ..]; 0 for the
  // record's own extent.
  UInt32 FirstPart = 0, PartCount = 0;
};

// One directory's records in disc order, less "." and "..", a complete run
// of a multi-extent file joined into its first record. The pointers lead
// into Bytes.
struct CDirRecords {
  std::vector<CRecordRef> Records;
  std::vector<CExtentPart> Parts;
  std::vector<Byte> Bytes;

  unsigned NumExtents(const CRecordRef &r) const { return r.PartCount ? r.PartCount : 1; }
  CExtentPart GetExtent(const CRecordRef &r, unsigned i) const {
    return r.PartCount ? Parts[r.FirstPart + i] : CExtentPart{r.ExtentLocation, r.DataLength, 0};
  }
};

// Reads and decodes the directory at block, length bytes long. None, or
// Truncated, ReadError, OutOfMemory. Callers outside a walk read only
// directories a walk has read before.
FailReason ReadDirRecords(const CReadImageBytes &read, UInt64 imageSize, UInt32 block, UInt32 length,
                          CDirRecords &out);

// What a walk hands each directory to. Tags are the visitor's own: the
// walk passes the root's, and each directory record's as the visitor set
// it when its parent was visited.
class CRecordVisitor {
 public:
  virtual ~CRecordVisitor() = default;
  // tags holds one zero per record; the visitor sets those of directory
  // records it wants to know again.
  virtual void Directory(UInt64 tag, const CDirRecords &dir, std::vector<UInt64> &tags) = 0;
};

// Every directory below and including root, depth first, subdirectories
// in recorded order. None, or why the walk was refused (the visitor has
// then seen what was read before).
FailReason WalkRecordTree(const CReadImageBytes &read, UInt64 imageSize, const CRecordFields &root, UInt64 rootTag,
                          CRecordVisitor &visitor);

}  // namespace NIso
}  // namespace NArchive
