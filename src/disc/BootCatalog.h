// The El Torito catalog as the view lists it, read at open: it is a block
// or two, and the ISO side of a UDF bridge holds it too.
#pragma once

#include <string>
#include <vector>

#include "DiscView.h"
#include "../source/ImageSource.h"

namespace disc {

using source::ImageSource;

// Fills entries, or reason when the catalog at catalogBlock is damaged.
void ReadBootEntries(const ImageSource &source, uint32_t catalogBlock, std::vector<BootEntry> &entries,
                     std::string &reason);
int64_t ReadBootImage(const ImageSource &source, const BootEntry &entry, uint64_t offset, void *buffer,
                      size_t count);

}  // namespace disc
