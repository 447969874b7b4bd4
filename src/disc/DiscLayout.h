// On-disc fields the view looks at that no reader decodes.
#pragma once

#include "../common/MyTypes.h"

namespace disc {

// ECMA-167 2/9.1: volume structure descriptors of the recognition sequence,
// from sector 16 on: a structure type byte, then a 5-byte identifier.
const unsigned kVrsIdentifier = 1;
const unsigned kVrsIdentifierSize = 5;
const char kVrsNsr02[] = "NSR02";
const char kVrsNsr03[] = "NSR03";
const char *const kVrsIdentifiers[] = {"BEA01", "NSR02", "NSR03", "TEA01", "BOOT2", "CDW02"};
// ISO 9660 and UDF together stay far below this many descriptors.
const unsigned kMaxProbedDescriptors = 256;

}  // namespace disc
