// The command line of dvd-image mount.
#pragma once

#include <string>
#include <vector>

#include "disc/DiscView.h"

struct MountArgs {
  std::string image;
  std::string dir;
  bool autoTree = true;               // --fs auto: the view's default tree
  disc::TreeKind tree = disc::TreeKind::Udf;
  disc::OpenOptions open;             // --session, --track, --sector
  bool tracks = false;                // --tracks: a folder of the audio tracks as WAV
  bool foreground = false;
  bool help = false;
  std::vector<std::string> fuseOptions;  // each -o value, in order
};

// False with a one-line message for a bad command line.
bool ParseMountArgs(const std::vector<std::string> &words, MountArgs &out, std::string &error);
