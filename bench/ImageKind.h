#pragma once
#include "dvd_image.h"

namespace bench {

// "udf" or "iso": which reader serves IMAGE. The UDF adapter leaves a
// volume descriptor record untouched, the ISO adapter always writes it.
const char *readerKind(dvd_image_t *image);

} // namespace bench
