// The ISO 9660 reader on arbitrary bytes, from memory; after a successful
// open, every name of the tree is decoded and the boot image read.
#include "support/ReaderDrive.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  reader_drive::DriveIsoReader(data, size);
  return 0;
}
