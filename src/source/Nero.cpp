#include "ContainerParsers.h"

namespace source {

bool ParseNero(const ImageSource &, SetFiles &, DiscLayout *, std::string *reason) {
  *reason = "not read yet";
  return false;
}

}  // namespace source
