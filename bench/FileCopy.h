#pragma once
#include "dvd_image.h"

namespace bench {

// The largest request the library serves in one ReadFile call.
constexpr int kReadRequest = 4 << 20;

// Copies FILE from its current position to its end into the descriptor FD.
// Returns the bytes copied, or -1 when a write fails.
long long copyToDescriptor(dvd_file_t *file, int fd);

} // namespace bench
