// What verify reads of an image's claims about itself, on arbitrary bytes:
// the bytes taken as a checksum list, and as an image whose isomd5sum and
// xorriso tags are checked.
#include <string_view>

#include "ChecksumList.h"
#include "ChecksumTags.h"
#include "disc/DiscView.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  ParseChecksumList(std::string_view((const char *)data, size), "pool/main");
  if (auto disc = disc::Disc::OpenMemory(data, size)) {
    CheckIsoMd5Tag(*disc, nullptr);
    CheckXorrisoTags(*disc, nullptr);
  }
  return 0;
}
