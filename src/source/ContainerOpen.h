// Control files and image sets (cue sheets, CloneCD, Alcohol, Nero,
// DiscJuggler, cdrdao): any file of a set finds the others by their usual
// names and comes back as the layout of its disc.
#pragma once

#include <string>

#include "DiscLayout.h"

namespace source {

enum class ContainerResult {
  NotContainer,  // a bare image: the sector layer sniffs it
  Opened,        // *layout describes the disc
  Refused,       // a container that cannot be read; *reason says why
};

ContainerResult OpenContainer(const std::string &utf8Path, DiscLayout *layout, std::string *reason);

}  // namespace source
