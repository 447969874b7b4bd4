/*
 * Turns the words after the mount command into a MountArgs, in one pass from left to right.
 * Options are stored as they are met, so a repeated one overrides the earlier, except -o, whose
 * values pile up in order. The other words are gathered as operands and become image and directory
 * only after the loop. The first bad word ends the parse with a message in error, leaving out
 * partly filled.
 */
#include "MountArgs.h"

#include <cstdint>

namespace {

bool ParseTree(const std::string &name, MountArgs &out) {
  static const struct {
    const char *name;
    disc::TreeKind kind;
  } kTrees[] = {{"udf", disc::TreeKind::Udf},
                {"rockridge", disc::TreeKind::RockRidge},
                {"joliet", disc::TreeKind::Joliet},
                {"iso9660", disc::TreeKind::Iso9660}};
  // Written on each call, so in "--fs udf --fs auto" the last one wins; auto leaves the kind in
  // tree unused.
  out.autoTree = name == "auto";
  if (out.autoTree)
    return true;
  for (const auto &tree : kTrees)
    if (name == tree.name) {
      out.tree = tree.kind;
      return true;
    }
  return false;
}

// A number of at most ten digits, from least on.
bool ParseNumber(const std::string &option, const std::string &text, uint64_t least, uint64_t &out,
                 std::string &error) {
  // The ten-digit cap keeps stoull from throwing on overflow; 9999999999 still passes here and is
  // turned down by the 32-bit limit below.
  const bool digits = !text.empty() && text.size() <= 10 && text.find_first_not_of("0123456789") == std::string::npos;
  out = digits ? std::stoull(text) : 0;
  if (digits && out >= least && out <= 0xFFFFFFFFull)
    return true;
  error = option + " takes a number" + (least ? " from 1" : "") + ", not \"" + text + "\"";
  return false;
}

}  // namespace

bool ParseMountArgs(const std::vector<std::string> &words, MountArgs &out, std::string &error) {
  std::vector<std::string> operands;
  bool optionsEnded = false;
  for (size_t i = 0; i < words.size(); ++i) {
    const std::string &word = words[i];
    // A lone "-" counts as an operand, as does everything after "--".
    if (optionsEnded || word.size() < 2 || word[0] != '-') {
      operands.push_back(word);
      continue;
    }
    // The value of --fs / -o: glued on ("--fs=udf", "-oallow_other") or the next word.
    auto value = [&](size_t glued, std::string &into) {
      if (word.size() > glued) {
        into = word.substr(glued);
        return true;
      }
      if (i + 1 >= words.size()) {
        error = "option " + word + " needs a value";
        return false;
      }
      // Moves the loop's own index, so the value is not parsed again as a word; it is taken even
      // if it starts with a dash.
      into = words[++i];
      return true;
    };
    std::string text;
    if (word == "--") {
      optionsEnded = true;
    } else if (word == "-h" || word == "--help") {
      out.help = true;
    } else if (word == "--tracks") {
      out.tracks = true;
    } else if (word == "-f" || word == "--foreground") {
      out.foreground = true;
    } else if (word == "--fs" || word.compare(0, 5, "--fs=") == 0) {
      if (!value(word == "--fs" ? 4 : 5, text))
        return false;
      if (!ParseTree(text, out)) {
        error = "--fs takes auto, udf, rockridge, joliet or iso9660, not \"" + text + "\"";
        return false;
      }
    } else if (word == "--session" || word.compare(0, 10, "--session=") == 0 || word == "--track" ||
               word.compare(0, 8, "--track=") == 0 || word == "--sector" || word.compare(0, 9, "--sector=") == 0) {
      const size_t eq = word.find('=');
      const std::string option = word.substr(0, eq);
      // "--track=3" has its "=" at 7, so the value starts at 8; without "=", the word's full
      // length makes value() take the next word.
      if (!value(eq == std::string::npos ? word.size() : eq + 1, text))
        return false;
      uint64_t n = 0;
      if (!ParseNumber(option, text, option == "--sector" ? 0 : 1, n, error))
        return false;
      if (option == "--session")
        out.open.session = (unsigned)n;
      else if (option == "--track")
        out.open.track = (unsigned)n;
      else
        out.open.sector = (int64_t)n;
    } else if (word.compare(0, 2, "-o") == 0) {
      if (!value(2, text))
        return false;
      out.fuseOptions.push_back(text);
    } else {
      error = "unknown option " + word;
      return false;
    }
  }
  // Help waives the operand count, but a bad option anywhere has already failed above.
  if (out.help)
    return true;
  if (operands.size() != 2) {
    error = operands.size() < 2 ? "mount needs an IMAGE and a DIR" : "mount takes one IMAGE and one DIR";
    return false;
  }
  out.image = operands[0];
  out.dir = operands[1];
  return true;
}
