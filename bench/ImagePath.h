#pragma once
#include <string>

#include "dvd_image.h"

namespace bench {

// Opens the file at a '/'-separated PATH below the root, or returns null.
dvd_file_t *openFileByPath(dvd_image_t *image, const std::string &path);

} // namespace bench
