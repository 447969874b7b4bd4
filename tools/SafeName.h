// Whether a name from the image may become one entry in the output
// directory, and the name to use when it cannot stand as it is.
#pragma once

#include <string>

struct SafeName {
  enum Action { Keep, Rename, Skip } action = Keep;
  std::string name;  // the name to write (ANSI code page), for Keep and Rename
  std::string why;   // for Rename and Skip
};

// Empty names, "." and ".." are skipped. Separators, a drive prefix, and on
// Windows the characters, trailing dots and spaces and device names the
// system refuses, are replaced with "_".
SafeName MakeSafeName(const std::string &name);
