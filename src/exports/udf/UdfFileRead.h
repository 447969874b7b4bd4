// A file's data and date as the adapter serves them, through the read
// position its index node keeps for every handle on the entry. Adapter
// code: the reader only reads bytes at an offset.
#pragma once

#include "../../common/ResultCodes.h"
#include "../../platform/Platform.h"

namespace NArchive {
namespace NUdf {

class CAdapterIndex;
class CVolumeReader;

// The node's new position; -1 for a reference outside the index. No
// clamping: a negative result is kept as a very large position.
Int64 SeekEntry(CAdapterIndex &index, Int32 refIndex, Int64 offset, Int32 origin);
// Bytes stored from the node's position, which moves past them; a part
// that cannot be read ends the call with the bytes before it.
Int32 ReadEntry(CVolumeReader &reader, CAdapterIndex &index, Int32 refIndex, void *buffer, Int32 size);
// The modification time; all zero without an item or a valid date.
NPlatform::FileTime EntryTime(const CAdapterIndex &index, Int32 refIndex);

}  // namespace NUdf
}  // namespace NArchive
