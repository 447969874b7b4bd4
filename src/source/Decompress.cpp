#include "Decompress.h"

namespace source {

std::shared_ptr<const ImageSource> Decompressed(std::shared_ptr<const ImageSource> file, std::string *reason,
                                                const PassProgress &progress) {
  (void)reason;
  (void)progress;
  return file;
}

}  // namespace source
