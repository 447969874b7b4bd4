// Why a reader refused an image or one of its trees. The exports only ever
// see S_FALSE; the reason is for tests, fuzz targets and the disc view,
// which tells a person why a file system was not used.
#pragma once

enum class FailReason {
  None = 0,
  ReadError,            // the image could not be read where a record lies
  Truncated,            // a record or extent lies beyond the end of the image
  NoSignature,          // no descriptor set / no anchor: not this format
  BadDescriptor,        // a descriptor is malformed
  BadBlockSize,         // a block size this reader does not serve
  BadBothEndian,        // the two byte orders of a field disagree
  NoPrimary,            // no primary volume descriptor
  TwoPrimaries,
  BadVersion,
  TagChecksum,          // a UDF tag's checksum does not match
  TagCrc,               // a UDF tag's CRC does not match
  TagLocation,          // a UDF tag names another block than its own
  TagIdentifier,        // a UDF tag of an unexpected kind
  ExtentOutsidePartition,
  ExtentOutsideImage,
  BadPartitionReference,
  UnsupportedPartitionMap,   // a type 2 (metadata, sparable, virtual) map
  UnsupportedRevision,
  ExtendedFileEntry,         // the reader was asked not to read them
  UnsupportedFileType,
  DirectoryLoop,
  TooDeep,
  TooManyEntries,
  DirectoryBudget,      // directory data beyond what the image can hold
  SharedExtent,         // two directories name one extent
  BadDirectoryEntry,
  BadFileEntry,
  BadAllocation,        // an allocation descriptor list is malformed
  AllocationLoop,       // a chain of allocation extents comes back on itself
  BadSparingTable,      // no copy of a sparing table can be used
  BadVirtualTable,      // no virtual allocation table, or a malformed one
  BadMetadataFile,      // neither the metadata file nor its mirror can be used
  ContinuationLoop,     // a SUSP continuation area visited twice
  ContinuationOutsideImage,
  BadSystemUse,
  BadBootCatalog,
  BadCompressedData,    // zisofs block pointers or stream damaged
  OutOfMemory,
  Cancelled,
};

// Both readers fail one way: a function that can fail returns its reason,
// and its caller hands any reason but None on with this.
#define RETURN_IF_FAILED(x)          \
  {                                  \
    const FailReason reason_ = (x);  \
    if (reason_ != FailReason::None) \
      return reason_;                \
  }

// A short, lower-case phrase for messages ("directory loop").
const char *FailReasonText(FailReason reason);
