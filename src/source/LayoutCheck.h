// What every container's layout must hold before anything is read through
// it: tracks in order without overlap, inside the 99-minute disc, and
// every stored sector inside its file.
#pragma once

#include <string>

#include "DiscLayout.h"
#include "SetFiles.h"

namespace source {

// False with a one-line *reason naming the track at fault.
bool CheckLayout(const DiscLayout &layout, const SetFiles &files, std::string *reason);

// The bytes a track's file must hold from its offset on; false when they
// do not fit in 64 bits.
bool TrackBytes(const Track &t, uint64_t *bytes);

}  // namespace source
