// Steps every command shares, each reporting its own failure and giving the
// exit code for it.
#pragma once

#include <string>

#include "CommandLine.h"
#include "ImageHandles.h"
#include "ImagePath.h"

// Opens IMAGE (UTF-8); kExitBadImage when it cannot.
int OpenImage(const std::string &path, Image &image);

// Resolves a path given on the command line (UTF-8, "/" between names);
// kExitNoPath when it names nothing.
int ResolveOperand(const Image &image, const std::string &path, Target &target);

// Both, for the commands whose operands are IMAGE and a path (the root
// when the path is left out).
int OpenImageAndTarget(const Arguments &args, Image &image, Target &target);
