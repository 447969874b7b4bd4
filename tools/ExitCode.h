// Exit statuses, one per class of failure, so that scripts can tell them apart.
#pragma once

enum ExitCode {
  kExitOk = 0,
  kExitFailure = 1,   // I/O errors, entries skipped or unreadable, no boot image
  kExitUsage = 2,     // bad command line
  kExitBadImage = 3,  // the image cannot be opened or is no disc image
  kExitNoPath = 4,    // the path does not exist in the image (or is of the wrong kind)
};
