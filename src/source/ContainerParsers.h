// One parser per container format, each in its own file with its layout
// header. Each reads only its control file and the sizes of the files it
// names, fills *layout, and fails one way: false with a one-line *reason
// (the caller names the file and the format before it).
// The layout is checked as a whole afterwards (LayoutCheck.h).
#pragma once

#include <string>

#include "DiscLayout.h"
#include "ImageSource.h"
#include "SetFiles.h"

namespace source {

// False in a build without libcue: cue sheets are then refused, and a .bin
// beside one is sniffed on its own.
bool CueSheetsRead();
bool ParseCueSheet(const ImageSource &cue, SetFiles &files, DiscLayout *layout, std::string *reason);
bool ParseCloneCd(const ImageSource &ccd, SetFiles &files, DiscLayout *layout, std::string *reason);
bool ParseAlcohol(const ImageSource &mds, SetFiles &files, DiscLayout *layout, std::string *reason);
bool ParseNero(const ImageSource &nrg, SetFiles &files, DiscLayout *layout, std::string *reason);
bool ParseDiscJuggler(const ImageSource &cdi, SetFiles &files, DiscLayout *layout, std::string *reason);
bool ParseCdrdaoToc(const ImageSource &toc, SetFiles &files, DiscLayout *layout, std::string *reason);

}  // namespace source
