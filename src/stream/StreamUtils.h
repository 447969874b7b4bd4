// Loops that gather a whole byte count from a stream that may return less.
#pragma once

#include <cstddef>

#include "StreamInterfaces.h"

// On entry *size is the count wanted; on return the count stored.
HRESULT ReadUpTo(ISequentialInStream *stream, void *data, size_t *size);
// S_OK for the whole count, S_FALSE when the data ended earlier.
HRESULT ReadExact(ISequentialInStream *stream, void *data, size_t size);
