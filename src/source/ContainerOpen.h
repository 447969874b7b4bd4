// Control files and image sets (cue sheets, CloneCD, Alcohol, Nero,
// DiscJuggler, cdrdao): any file of a set finds the others by their usual
// names and comes back as the layout of its disc.
#pragma once

#include <string>

#include "DiscLayout.h"
#include "ImageSource.h"

namespace source {

enum class ContainerResult {
  NotContainer,  // a bare image: the sector layer sniffs it
  Opened,        // *layout describes the disc
  Refused,       // a container that cannot be read; *reason says why
};

// *reason is one line naming the file and the format. Nothing is read
// through the layout before it is checked whole: tracks in order and
// inside their files.
ContainerResult OpenContainer(const std::string &utf8Path, DiscLayout *layout, std::string *reason);

class SetFiles;
// The same for a control file already open, its set's files found through
// files (tests and fuzz targets give them from memory); name, the control
// file's name, chooses the format with its bytes. Data files of a set are
// not followed to their control file here.
ContainerResult ReadContainer(const std::string &name, const ImageSource &control, SetFiles &files,
                              DiscLayout *layout, std::string *reason);

}  // namespace source
