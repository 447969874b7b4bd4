// Where the samples of a WAVE file lie.
#pragma once

#include <cstdint>
#include <string>

#include "ImageSource.h"

namespace source {

// The data chunk's offset and length (cut at the file's end); false with
// *reason when the file is no WAVE of CD audio.
bool FindWaveData(const ImageSource &wav, uint64_t *offset, uint64_t *bytes, std::string *reason);

}  // namespace source
