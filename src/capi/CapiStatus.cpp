// Statuses, their lines, and the last failure of each thread.
#include "CapiDisc.h"

namespace {

// One string a thread, so a failure in one does not replace the message another is about to read.
thread_local std::string lastError;

}  // namespace

namespace capi {

dvd_disc_status Fail(dvd_disc_status status, const std::string &why) {
  try {
    lastError = why;
  } catch (const std::bad_alloc &) {
    // Keeping the message may itself run out of memory. Clearing needs none, so the status still
    // reaches the caller, with an empty message.
    lastError.clear();
  }
  return status;
}

dvd_disc_status Fail(dvd_disc_status status) { return Fail(status, dvd_disc_status_text(status)); }

}  // namespace capi

extern "C" {

// Switches on the raw number, so a value outside the enum gets the last line. The texts are
// literals, never to be freed.
const char *dvd_disc_status_text(dvd_disc_status given) {
  switch (capi::Raw(given)) {
    case DVD_DISC_OK:
      return "no error";
    case DVD_DISC_ERROR_ARGUMENT:
      return "invalid argument";
    case DVD_DISC_ERROR_CANNOT_OPEN:
      return "cannot open the image";
    case DVD_DISC_ERROR_NOT_AN_IMAGE:
      return "not a UDF or ISO 9660 image";
    case DVD_DISC_ERROR_NOT_SERVED:
      return "that tree is not served";
    case DVD_DISC_ERROR_NOT_FOUND:
      return "not found";
    case DVD_DISC_ERROR_NOT_A_DIRECTORY:
      return "not a directory";
    case DVD_DISC_ERROR_DAMAGED:
      return "the image is damaged there";
    case DVD_DISC_ERROR_NO_MEMORY:
      return "out of memory";
  }
  return "unknown status";
}

// The pointer is into this thread's string; copy the text before another call that may fail.
const char *dvd_disc_last_error(void) { return lastError.c_str(); }

}  // extern "C"
