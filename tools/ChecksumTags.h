// The checksums an image carries of itself: the isomd5sum tag of install
// media (what checkisomd5 checks) and xorriso's MD5 tags (what
// `xorriso -check_md5` checks).
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "disc/DiscView.h"

struct TagCheck {
  bool found = false;
  bool ok = false;
  std::string summary;                // one line: what was checked, or what is wrong
  std::vector<std::string> problems;  // one line each
};

// Told of the bytes read, for the progress line.
using ReadProgress = std::function<void(uint64_t bytes)>;

TagCheck CheckIsoMd5Tag(const disc::Disc &disc, const ReadProgress &progress);
TagCheck CheckXorrisoTags(const disc::Disc &disc, const ReadProgress &progress);
