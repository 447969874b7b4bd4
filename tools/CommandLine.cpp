#include "CommandLine.h"

namespace {

const OptionSpec *FindLong(const std::vector<OptionSpec> &specs, const std::string &name) {
  for (const OptionSpec &spec : specs)
    if (name == spec.longName)
      return &spec;
  return nullptr;
}

const OptionSpec *FindShort(const std::vector<OptionSpec> &specs, char name) {
  for (const OptionSpec &spec : specs)
    if (spec.shortName && spec.shortName == name)
      return &spec;
  return nullptr;
}

}  // namespace

std::string Arguments::Value(const char *longName) const {
  auto it = options.find(longName);
  return it == options.end() ? std::string() : it->second;
}

bool ParseArguments(const std::vector<std::string> &words, const std::vector<OptionSpec> &specs, Arguments &out,
                    std::string &error) {
  bool optionsEnded = false;
  for (size_t i = 0; i < words.size(); i++) {
    const std::string &word = words[i];
    if (optionsEnded || word.size() < 2 || word[0] != '-') {
      out.operands.push_back(word);
      continue;
    }
    if (word == "--") {
      optionsEnded = true;
      continue;
    }
    const OptionSpec *spec;
    std::string option = word;  // without an attached value
    std::string value;
    bool hasValue = false;
    if (word[1] == '-') {
      const size_t eq = word.find('=');
      option = word.substr(0, eq);
      spec = FindLong(specs, option.substr(2));
      if (eq != std::string::npos) {
        value = word.substr(eq + 1);
        hasValue = true;
      }
    } else {
      option = word.substr(0, 2);
      spec = FindShort(specs, word[1]);
      if (word.size() > 2) {
        value = word.substr(2);
        hasValue = true;
      }
    }
    if (!spec) {
      error = "unknown option " + option;
      return false;
    }
    if (spec->takesValue && !hasValue) {
      if (i + 1 == words.size()) {
        error = "option " + option + " needs a value";
        return false;
      }
      value = words[++i];
    } else if (!spec->takesValue && hasValue) {
      error = "option " + option + " takes no value";
      return false;
    }
    out.options[spec->longName] = value;
  }
  return true;
}
