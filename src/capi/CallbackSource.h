// The image's bytes as a program serves them through dvd_disc_source: the
// view reads through this as through a file.
#pragma once

#include <memory>

#include "../../include/dvd_disc.h"
#include "../source/ImageSource.h"

namespace capi {

// Calls source.close, when set, once the last reader lets go.
std::shared_ptr<source::ImageSource> CallbackSource(const dvd_disc_source &source);

}  // namespace capi
