/*
 * Sorts a command's words into options and operands, guided by the list of options the command
 * knows. ParseArguments looks each option up by long name or letter and files it under its long
 * name, so -C and --directory end in the same entry. The commands then read the result through
 * Value and Values.
 */
#include "Options.h"

namespace {

const OptionDef *FindLong(const std::vector<OptionDef> &known, const std::string &name) {
  for (const OptionDef &option : known)
    if (name == option.longName)
      return &option;
  return nullptr;
}

const OptionDef *FindShort(const std::vector<OptionDef> &known, char name) {
  for (const OptionDef &option : known)
    if (option.shortName && option.shortName == name)
      return &option;
  return nullptr;
}

}  // namespace

// A flag that was given yields an empty string, not otherwise.
std::string Arguments::Value(const char *longName, const std::string &otherwise) const {
  auto it = options.find(longName);
  return it == options.end() ? otherwise : it->second;
}

std::vector<std::string> Arguments::Values(const char *longName) const {
  std::vector<std::string> values;
  const auto range = repeated.equal_range(longName);
  for (auto it = range.first; it != range.second; ++it)
    values.push_back(it->second);
  return values;
}

namespace {

// A repeated option overwrites its entry in options, so the last one wins there, while repeated
// keeps every value.
void Set(Arguments &out, const OptionDef &def, const std::string &value) {
  out.options[def.longName] = value;
  if (def.takesValue)
    out.repeated.emplace(def.longName, value);
}

}  // namespace

// On failure, out keeps what was read before the faulty word.
bool ParseArguments(const std::vector<std::string> &words, const std::vector<OptionDef> &known, Arguments &out,
                    std::string &error) {
  bool optionsEnded = false;
  for (size_t i = 0; i < words.size(); i++) {
    const std::string &word = words[i];
    // A lone "-" is an operand, and operands may stand between options.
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
      // "--fs=udf" splits into "--fs" and "udf". Only the first "=" counts, so a value may contain
      // more; without one, substr takes the whole word.
      const std::string option = word.substr(0, eq);
      const OptionDef *def = FindLong(known, option.substr(2));
      if (!def) {
        error = "unknown option " + option;
        return false;
      }
      std::string value;
      if (eq != std::string::npos) {
        if (!def->takesValue) {
          error = "option " + option + " takes no value";
          return false;
        }
        value = word.substr(eq + 1);
      } else if (def->takesValue) {
        if (i + 1 == words.size()) {
          error = "option " + option + " needs a value";
          return false;
        }
        // The next word is the value even if it starts with "-".
        value = words[++i];
      }
      Set(out, *def, value);
      continue;
    }
    // One or more short options; one that takes a value takes the rest of
    // the word, or the next word.
    for (size_t k = 1; k < word.size(); k++) {
      const std::string option = std::string("-") + word[k];
      const OptionDef *def = FindShort(known, word[k]);
      if (!def) {
        error = "unknown option " + option;
        return false;
      }
      if (!def->takesValue) {
        out.options[def->longName] = "";
        continue;
      }
      // "-Cout" gives C the value "out"; "-C out" does the same.
      if (k + 1 < word.size()) {
        Set(out, *def, word.substr(k + 1));
      } else if (i + 1 < words.size()) {
        Set(out, *def, words[++i]);
      } else {
        error = "option " + option + " needs a value";
        return false;
      }
      // The rest of the word was the value, so its letters must not be read as options.
      break;
    }
  }
  return true;
}
