// UDF images whose tree lies in a mapped partition: a metadata partition
// with its mirror, a sparable partition with a moved packet, and a virtual
// partition with its allocation table, each with the faults that matter.
// The tree is laid out as AddTree does; the mapping then moves it.
#pragma once

#include "UdfImageBuilder.h"

namespace udf_image {

enum class MetadataFault { None, MainEntry, MainCopyRoot, BothEntries };
// The metadata file maps the partition's blocks to a copy of the tree; the
// mirror maps them to a second copy. The blocks where the tree was laid out
// are zeroed.
Bytes MetadataImage(const Node &root, MetadataFault fault = MetadataFault::None);

enum class SparingFault { None, FirstTableOutside, BothTablesOutside };
// Packet 0 of the partition (32 blocks, holding the tree) moved to sectors
// before the anchor, as two copies of the sparing table say.
Bytes SparableImage(const Node &root, SparingFault fault = SparingFault::None);

enum class VatFault { None, Layout150, LargerThanImage, Missing };
// Virtual block i lies at physical block n + i, where a copy of the tree's
// n blocks is; the table's entry is the last block before the anchor.
Bytes VatImage(const Node &root, VatFault fault = VatFault::None);

}  // namespace udf_image
