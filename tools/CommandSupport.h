// Steps every command shares, each reporting its own failure and giving the
// exit code for it.
#pragma once

#include <string>

#include "ImageHandles.h"
#include "ImagePath.h"

// Opens IMAGE (UTF-8); kExitBadImage when it cannot.
int OpenImage(const std::string &path, Image &image);

// Resolves a path given on the command line (UTF-8, "/" between names);
// kExitNoPath when it names nothing.
int ResolveOperand(const Image &image, const std::string &path, Target &target);
