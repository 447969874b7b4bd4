// Files of Mode 2 Form 2 sectors (Video CD and SVCD MPEG streams, XA
// audio): their records count 2048 bytes a sector, but each sector holds
// 2324, which is what they are served as wherever the image keeps whole
// sectors.
#pragma once

#include <cstddef>
#include <memory>

#include "../common/ResultCodes.h"
#include "TableTree.h"

namespace disc {

// True when a record's System Use field starts with an XA record that
// marks Form 2.
bool IsForm2Record(const Byte *systemUse, size_t size);

// The file id, whose image pieces were added (each a run of whole
// blocks), is served as the 2324-byte payloads of those sectors: its size
// becomes sectors x 2324. Nothing changes where source holds no whole
// sectors.
void AttachForm2(TableTree &tree, EntryId id, const std::shared_ptr<const ImageSource> &source,
                 const std::vector<Piece> &pieces);

}  // namespace disc
