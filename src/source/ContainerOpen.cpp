#include "ContainerOpen.h"

namespace source {

ContainerResult OpenContainer(const std::string &utf8Path, DiscLayout *layout, std::string *reason) {
  (void)utf8Path;
  (void)layout;
  (void)reason;
  return ContainerResult::NotContainer;
}

}  // namespace source
