/*
 * Turns a reader's failure reason into a short phrase for messages. The mapping is one switch with
 * no state, so it can be called at any time and allocates nothing. A new reason needs both an
 * enumerator in the header and a case here; without the case it comes out as "unknown".
 */
#include "ReadFailure.h"

// Gives a string literal, which lives as long as the program and must not be freed or changed. The
// phrases are lower-case and carry no full stop, so that they fit inside a longer message.
const char *FailReasonText(FailReason reason) {
  switch (reason) {
    // Even success has a phrase, so a caller may print the reason without testing it first.
    case FailReason::None: return "no failure";
    case FailReason::ReadError: return "read error";
    case FailReason::Truncated: return "image truncated";
    case FailReason::NoSignature: return "no volume recognition signature";
    case FailReason::BadDescriptor: return "malformed descriptor";
    case FailReason::BadBlockSize: return "unsupported block size";
    case FailReason::BadBothEndian: return "both-endian field halves disagree";
    case FailReason::NoPrimary: return "no primary volume descriptor";
    case FailReason::TwoPrimaries: return "two primary volume descriptors";
    case FailReason::BadVersion: return "unsupported descriptor version";
    case FailReason::TagChecksum: return "tag checksum";
    case FailReason::TagCrc: return "tag CRC";
    case FailReason::TagLocation: return "tag location";
    case FailReason::TagIdentifier: return "unexpected tag";
    case FailReason::ExtentOutsidePartition: return "extent outside partition";
    case FailReason::ExtentOutsideImage: return "extent outside image";
    case FailReason::BadPartitionReference: return "partition reference out of range";
    case FailReason::UnsupportedPartitionMap: return "unsupported partition map";
    case FailReason::UnsupportedRevision: return "unsupported revision";
    // Names the structure met, though the reason is that the reader was asked not to read it.
    case FailReason::ExtendedFileEntry: return "extended file entry";
    case FailReason::UnsupportedFileType: return "unsupported file type";
    case FailReason::DirectoryLoop: return "directory loop";
    case FailReason::TooDeep: return "deeper than the nesting bound";
    case FailReason::TooManyEntries: return "more entries than the image can hold";
    case FailReason::DirectoryBudget: return "directory data larger than the image";
    case FailReason::SharedExtent: return "directory extent shared";
    case FailReason::BadDirectoryEntry: return "malformed directory entry";
    case FailReason::BadFileEntry: return "malformed file entry";
    case FailReason::BadAllocation: return "malformed allocation descriptors";
    case FailReason::AllocationLoop: return "allocation extent loop";
    case FailReason::BadSparingTable: return "no usable sparing table";
    case FailReason::BadVirtualTable: return "no usable virtual allocation table";
    case FailReason::BadMetadataFile: return "metadata file and its mirror damaged";
    case FailReason::ContinuationLoop: return "continuation area loop";
    case FailReason::ContinuationOutsideImage: return "continuation area outside the image";
    case FailReason::BadSystemUse: return "malformed system use field";
    case FailReason::BadBootCatalog: return "malformed boot catalog";
    case FailReason::BadCompressedData: return "damaged compressed data";
    case FailReason::OutOfMemory: return "out of memory";
    case FailReason::Cancelled: return "cancelled";
  }
  // Reached only by a value without a case, such as an integer cast to the enum. With no default
  // label above, compilers can warn when an enumerator is left out.
  return "unknown";
}
