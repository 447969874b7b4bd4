// Which served tree an image is read through when nobody says: the richest
// one that holds every file.
#pragma once

#include <string>

#include "DiscView.h"

namespace disc {

// The trees served, by kind (null where not served).
struct ServedTrees {
  const Tree *udf = nullptr, *rockRidge = nullptr, *joliet = nullptr, *iso9660 = nullptr;
  bool isoSide = false;  // the image holds ISO 9660 descriptors, served or not
};

// Rock Ridge where it is served beside UDF and holds the same files (it
// records links, devices, owners, modes and names in full, where a bridge's
// UDF often holds stand-ins), else UDF, else Rock Ridge, Joliet, ISO 9660.
DefaultChoice ChooseDefaultTree(const ServedTrees &trees);

// The same files: the same regular files that hold data, each at the same
// place in the image with the same size in both trees. A bridge writes a
// file's bytes once and points both trees at them, so names that one tree
// cuts or mangles do not count; a file whose bytes are not stored as they
// are in one place (inline, sparse, compressed) cannot be matched.
bool HoldTheSameFiles(const Tree &udf, const Tree &rockRidge);

}  // namespace disc
