// The UDF reader on arbitrary bytes, from memory, with a progress sink
// that never cancels; mutated tags are mostly resealed.
#include "support/ReaderDrive.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  reader_drive::DriveUdfReader(data, size);
  return 0;
}
