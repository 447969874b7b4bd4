/*
 * Finds out which file systems an image declares by walking its descriptor blocks once, without
 * building a tree. ISO descriptors and UDF recognition records are told apart by their identifiers
 * and collected in one DiscProbe, which decides later which trees are tried. Rock Ridge comes
 * last, because its check starts from the root directory found in the primary descriptor.
 */
#include "DiscProbe.h"

#include <cstring>

#include "../Iso/IsoLayout.h"
#include "../Iso/IsoRecords.h"
#include "../common/ByteOrder.h"
#include "DiscLayout.h"

namespace disc {

namespace {

using namespace NArchive::NIso::NLayout;

}  // namespace

DiscProbe ProbeDisc(const ImageSource &source) {
  DiscProbe probe;
  Byte d[kBlockSize];
  // The ISO descriptor set and the UDF recognition sequence share these
  // sectors; both end at the first sector that is neither.
  for (unsigned i = 0; i < kMaxProbedDescriptors; i++) {
    const uint64_t at = kDescriptorSetOffset + (uint64_t)i * kBlockSize;
    // An image that ends here stops the walk and keeps what was found so far.
    if (!source.ReadExactAt(at, d, sizeof d))
      break;
    if (std::memcmp(d + kVdStandardId, kStandardId, kStandardIdSize) == 0) {
      const Byte type = d[kVdType];
      if (type == kVdTypeTerminator)
        continue;  // the recognition sequence may follow
      // The first primary descriptor wins; later ones are ignored.
      if (type == kVdTypePrimary && !probe.primary) {
        probe.primary = true;
        UInt32 block = 0, length = 0;
        // Both fields must decode, or neither is taken.
        if (GetBoth32(d + kVdRootDirRecord + kDrExtentLocation, block) &&
            GetBoth32(d + kVdRootDirRecord + kDrDataLength, length)) {
          probe.rootBlock = block;
          probe.rootLength = length;
        }
        UInt32 blocks = 0;
        UInt16 blockSize = 0;
        // Multiplied in 64 bits: 3000000 blocks of 2048 bytes are 6144000000, too many for 32.
        if (GetBoth32(d + kVdVolumeSpaceSize, blocks) && GetBoth16(d + kVdLogicalBlockSize, blockSize))
          probe.isoClaimedSize = (uint64_t)blocks * blockSize;
      } else if (type == kVdTypeSupplementary) {
        if (NArchive::NIso::IsJolietDescriptor(d[kVdVolumeFlags], d + kVdEscapeSequences))
          probe.joliet = true;
      } else if (type == kVdTypeBootRecord &&
                 std::memcmp(d + kBrBootSystemId, kElToritoSystemId, sizeof kElToritoSystemId - 1) == 0) {
        // With several El Torito records the last one's catalog is kept.
        probe.bootRecord = true;
        probe.bootCatalogBlock = GetLe32(d + kBrBootSystemUse);
      }
      continue;
    }
    bool known = false;
    for (const char *id : kVrsIdentifiers)
      known = known || std::memcmp(d + kVrsIdentifier, id, kVrsIdentifierSize) == 0;
    if (!known)
      break;
    // Only an NSR record marks UDF; the other identifiers merely let the walk go on.
    if (std::memcmp(d + kVrsIdentifier, kVrsNsr02, kVrsIdentifierSize) == 0 ||
        std::memcmp(d + kVrsIdentifier, kVrsNsr03, kVrsIdentifierSize) == 0)
      probe.udfRecognised = true;
  }
  if (probe.primary)
    probe.rockRidge = DeclaredRockRidge(source, probe.rootBlock);
  return probe;
}

}  // namespace disc
