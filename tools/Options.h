// The options and operands of one command, as ls and tar users write them:
// options anywhere among the operands, short ones combined ("-lh") or with
// their value attached ("-Cdir"), long ones with "=value" or the next word,
// "--" ending them and "-" alone an operand.
#pragma once

#include <map>
#include <string>
#include <vector>

struct OptionDef {
  char shortName;        // 0 for none
  const char *longName;  // without "--"
  bool takesValue;
  const char *help;      // one line for --help; null to leave it out
  const char *valueName = nullptr;  // "DIR", for --help
};

struct Arguments {
  std::vector<std::string> operands;
  std::map<std::string, std::string> options;  // by long name, the last given; flags hold ""
  // Every value of an option given more than once (--exclude), in order.
  std::multimap<std::string, std::string> repeated;

  bool Has(const char *longName) const { return options.count(longName) != 0; }
  std::string Value(const char *longName, const std::string &otherwise = std::string()) const;
  std::vector<std::string> Values(const char *longName) const;
};

// False with a message for an unknown option or a missing value.
bool ParseArguments(const std::vector<std::string> &words, const std::vector<OptionDef> &known, Arguments &out,
                    std::string &error);
