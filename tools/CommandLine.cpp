/*
 * Sorts the words after a command into operands and options. ParseArguments walks them once, finds
 * each option in the given table and files its value under the long name, so the short and long
 * spellings share one entry for Has and Value. It stops at the first bad word, keeping in out what
 * was gathered before.
 */
#include "CommandLine.h"

namespace {

const OptionSpec *FindLong(const std::vector<OptionSpec> &knownOptions, const std::string &name) {
  for (const OptionSpec &known : knownOptions)
    if (name == known.longName)
      return &known;
  return nullptr;
}

const OptionSpec *FindShort(const std::vector<OptionSpec> &knownOptions, char name) {
  for (const OptionSpec &known : knownOptions)
    if (known.shortName && known.shortName == name)
      return &known;
  return nullptr;
}

}  // namespace

std::string Arguments::Value(const char *longName) const {
  auto it = options.find(longName);
  return it == options.end() ? std::string() : it->second;
}

bool ParseArguments(const std::vector<std::string> &words, const std::vector<OptionSpec> &knownOptions, Arguments &out,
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
    const OptionSpec *known;
    std::string option = word;  // without an attached value
    std::string value;
    bool hasValue = false;
    if (word[1] == '-') {
      // Only the first = splits, so --output=a=b has the value a=b; without one, substr takes the
      // whole word.
      const size_t eq = word.find('=');
      option = word.substr(0, eq);
      known = FindLong(knownOptions, option.substr(2));
      if (eq != std::string::npos) {
        value = word.substr(eq + 1);
        hasValue = true;
      }
    } else {
      option = word.substr(0, 2);
      known = FindShort(knownOptions, word[1]);
      // Short flags cannot be bundled: in -lf the f counts as a value of -l, which is refused
      // below.
      if (word.size() > 2) {
        value = word.substr(2);
        hasValue = true;
      }
    }
    if (!known) {
      error = "unknown option " + option;
      return false;
    }
    if (known->takesValue && !hasValue) {
      if (i + 1 == words.size()) {
        error = "option " + option + " needs a value";
        return false;
      }
      // The next word is taken whatever it looks like, even -- or another option.
      value = words[++i];
    } else if (!known->takesValue && hasValue) {
      error = "option " + option + " takes no value";
      return false;
    }
    // A repeated option overwrites the earlier value.
    out.options[known->longName] = value;
  }
  return true;
}
