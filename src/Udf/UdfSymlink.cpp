#include "UdfSymlink.h"

#include "UdfDString.h"
#include "UdfLayout.h"
#include "UdfReader.h"

namespace NArchive {
namespace NUdf {

using namespace NLayout;

bool DecodeSymlinkPath(const Byte *p, size_t size, UString &path) {
  path.clear();
  // Joined as recorded, nothing folded: a root component is a "/" of its
  // own (a doubled slash where it follows a name), any other is set off by
  // "/" unless it is first or follows a root.
  bool afterRoot = false;
  for (size_t pos = 0; pos < size;) {
    // The fixed part, then the identifier, inside the data.
    if (size - pos < kPcIdentifier)
      return false;
    const Byte type = p[pos + kPcType];
    const size_t idLength = p[pos + kPcIdLength];
    if (size - pos - kPcIdentifier < idLength)
      return false;
    const Byte *identifier = p + pos + kPcIdentifier;
    pos += kPcIdentifier + idLength;
    UString part;
    switch (type) {
      case kPcRootOfImplementation:
      case kPcRoot:
        part.assign(1, u'/');
        break;
      case kPcParent:
        part.assign(2, u'.');
        break;
      case kPcCurrent:
        part.assign(1, u'.');
        break;
      case kPcName:
        if (idLength == 0)
          return false;
        part = FileName(identifier, idLength);
        break;
      default:
        return false;
    }
    if (!path.empty() && !afterRoot)
      path += u'/';
    path += part;
    afterRoot = type == kPcRoot || type == kPcRootOfImplementation;
  }
  return true;
}

namespace {

// A path this long is no link any system follows.
const UInt64 kMaxSymlinkData = (UInt64)1 << 16;

}  // namespace

FailReason CVolumeReader::ReadSymlink(const CItem &item, UString &target) {
  target.clear();
  // Bounds the allocation and keeps the narrowing casts below lossless.
  if (item.Size > kMaxSymlinkData)
    return FailReason::BadFileEntry;
  CByteBuffer data((size_t)item.Size);
  UInt32 done = 0;
  const FailReason reason = ReadData(item, 0, data, (UInt32)item.Size, done);
  if (reason != FailReason::None)
    return reason;
  // ReadData can stop short without a reason, at an extent that continues the descriptors.
  if (done != item.Size)
    return FailReason::BadAllocation;
  return DecodeSymlinkPath(data, done, target) ? FailReason::None : FailReason::BadFileEntry;
}

}  // namespace NUdf
}  // namespace NArchive
