// On-disc fields the view looks at that no reader decodes.
#pragma once

#include "../common/ResultCodes.h"

namespace disc {

// ECMA-167 2/9.1: volume structure descriptors of the recognition sequence,
// from sector 16 on: a structure type byte, then a 5-byte identifier.
const unsigned kVrsIdentifier = 1;
const unsigned kVrsIdentifierSize = 5;
const char kVrsNsr02[] = "NSR02";
const char kVrsNsr03[] = "NSR03";
const char *const kVrsIdentifiers[] = {"BEA01", "NSR02", "NSR03", "TEA01", "BOOT2", "CDW02"};
// ECMA-167 4/14.9.5 permissions: other, group and owner in 5 bits each,
// execute, write, read being the low three of each group.
const unsigned kUdfPermOtherShift = 0;
const unsigned kUdfPermGroupShift = 5;
const unsigned kUdfPermOwnerShift = 10;
const UInt32 kUdfPermRwx = 7;
// ECMA-167 4/14.6.8 ICB tag flags beside the allocation kind.
const UInt16 kUdfIcbSetuid = 0x40;
const UInt16 kUdfIcbSetgid = 0x80;
const UInt16 kUdfIcbSticky = 0x100;
// OSTA UDF 2.60 3.3.3.1: an owner or group the recorder did not know.
const UInt32 kUdfNoId = 0xFFFFFFFFu;

// ISO 9660 and UDF together stay far below this many descriptors.
const unsigned kMaxProbedDescriptors = 256;

}  // namespace disc

// CD-ROM XA (System Description CD-ROM XA 4.3; containers.md 1.6): the
// record a directory record's System Use field starts with, its attributes
// big-endian, and the bit that marks a file of Mode 2 Form 2 sectors.
const unsigned kXaRecordSize = 14;
const unsigned kXaAttributes = 4;
const unsigned kXaSignature = 6;
const char kXaSignatureBytes[] = "XA";
const UInt16 kXaForm2 = 0x1000;
// A Form 2 sector's payload, and the block size its record counts in.
const UInt32 kForm2Payload = 2324;
