// The tool's commands: what each accepts and the function that runs it.
#pragma once

#include <vector>

#include "CommandLine.h"

struct Command {
  const char *name;
  const char *synopsis;  // operands and options, after "dvd-image NAME"
  const char *help;      // the rest of --help
  std::vector<OptionSpec> options;
  size_t minOperands;
  size_t maxOperands;
  int (*run)(const Arguments &args);
};

const std::vector<Command> &AllCommands();
const Command *FindCommand(const char *name);

int RunInfo(const Arguments &args);
int RunList(const Arguments &args);
int RunTree(const Arguments &args);
int RunCat(const Arguments &args);
int RunExtract(const Arguments &args);
int RunBoot(const Arguments &args);
