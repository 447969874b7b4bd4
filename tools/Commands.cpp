/*
 * Holds the table of commands and looks one up by name. Each entry joins the help text, the
 * options, the allowed number of operands and the function to run. The help text and the option
 * list are written separately, so a change to one has to be carried over to the other by hand.
 */
#include "Commands.h"

#include <cstring>

namespace {

// Options that several commands share are defined once, so their spelling and short letters stay
// the same.
const OptionSpec kJson{0, "json", false};
const OptionSpec kLong{'l', "long", false};
const OptionSpec kForce{'f', "force", false};

}  // namespace

const std::vector<Command> &AllCommands() {
  // Built on the first call and kept until exit, so pointers into it stay valid. The two numbers
  // are the least and most operands: 1, 2 makes PATH optional, while cat with 2, 2 demands it. The
  // shared steps read operands[0] directly and so rely on a minimum of at least 1.
  static const std::vector<Command> commands = {
      {"info", "IMAGE [--json]",
       "Shows which file system serves the image (UDF, or ISO 9660 with or\n"
       "without Joliet), its label, how many directories and files it holds and\n"
       "their total size, whether it is bootable, and for ISO 9660 the primary\n"
       "volume descriptor's identifiers, size and dates.\n",
       {kJson}, 1, 1, RunInfo},
      {"ls", "IMAGE [PATH] [-l] [--json]",
       "Lists one directory (the root by default); directories end in \"/\".\n"
       "  -l, --long   kind (d or -), hidden flag (h or -), size and date\n",
       {kLong, kJson}, 1, 2, RunList},
      {"tree", "IMAGE [PATH] [-l] [--paths] [--json]",
       "Lists a directory and everything below it, indented.\n"
       "  -l, --long   kind, hidden flag, size and date before each name\n"
       "  --paths      one path per line, relative to PATH, for scripts\n",
       {kLong, kJson, {0, "paths", false}}, 1, 2, RunTree},
      {"cat", "IMAGE PATH",
       "Writes the bytes of a file to standard output.\n", {}, 2, 2, RunCat},
      {"extract", "IMAGE [PATH] [-C DIR] [--force] [--progress | --no-progress]",
       "Copies a file, or a directory and everything below it, into DIR (the\n"
       "current directory by default); the whole image when PATH is left out.\n"
       "Each file keeps its date as its modification time. Nothing is written\n"
       "outside DIR: names that are empty, \".\" or \"..\" are skipped, and names\n"
       "the target cannot hold (separators, drive prefixes) are written under a\n"
       "safe replacement, each said on standard error. Symbolic links found in\n"
       "DIR are never followed.\n"
       "  -C, --directory DIR   where to write\n"
       "  -f, --force           replace files that exist already\n"
       "  --progress            always show the progress line\n"
       "  --no-progress         never show it (by default it shows on a terminal\n"
       "                        once the work takes a while)\n",
       {{'C', "directory", true}, kForce, {0, "progress", false}, {0, "no-progress", false}}, 1, 2, RunExtract},
      {"boot", "IMAGE -o FILE [--force]",
       "Writes the El Torito boot image to FILE (\"-\" for standard output).\n"
       "  -o, --output FILE   where to write\n"
       "  -f, --force         replace FILE if it exists\n",
       {{'o', "output", true}, kForce}, 1, 1, RunBoot},
  };
  return commands;
}

const Command *FindCommand(const char *name) {
  // Names must match exactly, case included; an unknown name gives null, which the caller has to
  // test.
  for (const Command &command : AllCommands())
    if (std::strcmp(command.name, name) == 0)
      return &command;
  return nullptr;
}
