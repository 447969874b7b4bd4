// A bare image, with no container to say how its sectors are stored,
// told from its first sectors (containers.md 1.7): a sync pattern gives
// raw sectors and the header the address of the first; otherwise the
// place where a volume descriptor's identifier lands gives the size.
#pragma once

#include "DiscLayout.h"
#include "ImageSource.h"

namespace source {

// The one track the image holds: its format, stride, first address and
// length (whole sectors of the file). An image that shows no known
// layout is taken as 2048-byte blocks from block 0, as it always was.
Track SniffBareImage(const ImageSource &file);

}  // namespace source
