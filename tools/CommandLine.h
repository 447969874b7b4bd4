// The options and operands of one command.
#pragma once

#include <map>
#include <string>
#include <vector>

struct OptionSpec {
  char shortName;        // 0 for none
  const char *longName;  // without "--"
  bool takesValue;
};

struct Arguments {
  std::vector<std::string> operands;
  std::map<std::string, std::string> options;  // by long name; flags hold ""

  bool Has(const char *longName) const { return options.count(longName) != 0; }
  std::string Value(const char *longName) const;
};

// Options may stand anywhere among the operands; "--" ends them and "-"
// alone is an operand. False with a message for an unknown option or a
// missing value.
bool ParseArguments(const std::vector<std::string> &words, const std::vector<OptionSpec> &knownOptions, Arguments &out,
                    std::string &error);
