// --as-host in a build without the exports: the twenty exports are a
// contract of the 32-bit Windows DLL, which a 64-bit build does not make.
#include "ImageAccess.h"

std::unique_ptr<disc::Disc> OpenHostDisc(const std::string &utf8Path, disc::OpenResult *result) {
  (void)utf8Path;
  if (result) {
    result->status = disc::OpenResult::CannotOpen;
    result->error = 0;
    result->message = "--as-host reads through dvd_image.dll, which only the 32-bit build has";
  }
  return nullptr;
}
