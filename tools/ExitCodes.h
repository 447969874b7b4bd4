// The exit statuses of every command, mount and umount included: one table,
// which the overview help prints and the man page repeats, so that a script
// reads the same number for the same failure from any command.
#pragma once

#include <string>

enum ExitCode {
  kExitOk = 0,
  kExitFailure = 1,   // I/O errors, entries left out or unreadable, no boot image, FUSE refused
  kExitUsage = 2,     // bad command line
  kExitBadImage = 3,  // the image cannot be opened, is no disc image, or its tree is not served
  kExitNoPath = 4,    // the path does not exist in the image (or is of the wrong kind)
  kExitMountDir = 5,  // mount's DIR is missing, not a directory, or not empty
};

struct ExitMeaning {
  ExitCode code;
  const char *meaning;
};

const ExitMeaning kExitTable[] = {
    {kExitOk, "done"},
    {kExitFailure, "some part failed or was left out (said on standard error)"},
    {kExitUsage, "bad command line"},
    {kExitBadImage, "the image cannot be opened, is no disc image or a compressed one that\n"
                    "     cannot be read, or its tree is not served"},
    {kExitNoPath, "the path does not exist in the image, or names the wrong kind of entry"},
    {kExitMountDir, "mount: DIR is missing, not a directory, or not empty"},
};

// "Exit status:" and one line for each.
inline std::string ExitStatusHelp() {
  std::string text = "Exit status:\n";
  for (const ExitMeaning &m : kExitTable)
    text += "  " + std::to_string((int)m.code) + "  " + m.meaning + "\n";
  return text;
}
