#include "Options.h"

namespace {

const OptionSpec *FindLong(const std::vector<OptionSpec> &known, const std::string &name) {
  for (const OptionSpec &option : known)
    if (name == option.longName)
      return &option;
  return nullptr;
}

const OptionSpec *FindShort(const std::vector<OptionSpec> &known, char name) {
  for (const OptionSpec &option : known)
    if (option.shortName && option.shortName == name)
      return &option;
  return nullptr;
}

}  // namespace

std::string Arguments::Value(const char *longName, const std::string &otherwise) const {
  auto it = options.find(longName);
  return it == options.end() ? otherwise : it->second;
}

bool ParseArguments(const std::vector<std::string> &words, const std::vector<OptionSpec> &known, Arguments &out,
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
    if (word[1] == '-') {
      const size_t eq = word.find('=');
      const std::string option = word.substr(0, eq);
      const OptionSpec *spec = FindLong(known, option.substr(2));
      if (!spec) {
        error = "unknown option " + option;
        return false;
      }
      std::string value;
      if (eq != std::string::npos) {
        if (!spec->takesValue) {
          error = "option " + option + " takes no value";
          return false;
        }
        value = word.substr(eq + 1);
      } else if (spec->takesValue) {
        if (i + 1 == words.size()) {
          error = "option " + option + " needs a value";
          return false;
        }
        value = words[++i];
      }
      out.options[spec->longName] = value;
      continue;
    }
    // One or more short options; one that takes a value takes the rest of
    // the word, or the next word.
    for (size_t k = 1; k < word.size(); k++) {
      const std::string option = std::string("-") + word[k];
      const OptionSpec *spec = FindShort(known, word[k]);
      if (!spec) {
        error = "unknown option " + option;
        return false;
      }
      if (!spec->takesValue) {
        out.options[spec->longName] = "";
        continue;
      }
      if (k + 1 < word.size()) {
        out.options[spec->longName] = word.substr(k + 1);
      } else if (i + 1 < words.size()) {
        out.options[spec->longName] = words[++i];
      } else {
        error = "option " + option + " needs a value";
        return false;
      }
      break;
    }
  }
  return true;
}
