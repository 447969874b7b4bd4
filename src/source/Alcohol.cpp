#include "ContainerParsers.h"

namespace source {

bool ParseAlcohol(const ImageSource &, SetFiles &, DiscLayout *, std::string *reason) {
  *reason = "not read yet";
  return false;
}

}  // namespace source
