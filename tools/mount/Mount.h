// dvd-image mount and umount: an image served as a read-only folder
// through FUSE (Linux only; the build leaves both out without libfuse 3).
#pragma once

#include <string>
#include <vector>

#include "ExitCodes.h"

// mount and umount exit with the tool's statuses (ExitCodes.h): DIR that
// cannot take the mount has its own; umount gives 1 where fusermount3
// failed.

// args are the words after the command's name.
int RunMount(const std::vector<std::string> &args);
int RunUmount(const std::vector<std::string> &args);

// For the tool's help listing.
extern const char kMountSynopsis[];
extern const char kMountHelp[];
extern const char kUmountSynopsis[];
extern const char kUmountHelp[];
