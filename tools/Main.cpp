// dvd-image: browse, read and extract disc images through the dvd_image
// library's exports.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "CommandLine.h"
#include "Commands.h"
#include "Console.h"
#include "ExitCode.h"
#include "Report.h"

#ifdef _WIN32
#include "TextCodec.h"
#endif

namespace {

void PrintOverview(FILE *out) {
  std::fprintf(out,
               "Usage: dvd-image COMMAND IMAGE [ARGUMENTS]\n"
               "Browse, read and extract UDF and ISO 9660 disc images.\n\n"
               "Commands:\n");
  for (const Command &command : AllCommands())
    std::fprintf(out, "  %-8s %s\n", command.name, command.synopsis);
  std::fprintf(out,
               "\nPaths inside an image are names joined by \"/\". \"dvd-image COMMAND --help\"\n"
               "says more about each command.\n\n"
               "Exit status: 0 done; 1 some part failed (said on standard error); 2 bad\n"
               "command line; 3 the image cannot be opened or is no disc image; 4 the path\n"
               "does not exist in the image.\n");
}

void PrintCommandHelp(const Command &command) {
  std::printf("Usage: dvd-image %s %s\n%s", command.name, command.synopsis, command.help);
}

int UsageError(const std::string &message, const char *command) {
  ReportError(message + " (see dvd-image " + (command ? std::string(command) + " " : std::string()) + "--help)");
  return kExitUsage;
}

int Run(const std::vector<std::string> &words) {
  if (words.empty())
    return UsageError("no command given", nullptr);
  const std::string &first = words[0];
  if (first == "--help" || first == "-h" || first == "help") {
    const Command *command = words.size() > 1 ? FindCommand(words[1].c_str()) : nullptr;
    if (command)
      PrintCommandHelp(*command);
    else
      PrintOverview(stdout);
    return FinishStdout(kExitOk);
  }
  if (first == "--version") {
    std::printf("dvd-image %s\n", DVD_IMAGE_VERSION);
    return FinishStdout(kExitOk);
  }
  const Command *command = FindCommand(first.c_str());
  if (!command)
    return UsageError("unknown command " + Quoted(first), nullptr);

  std::vector<OptionSpec> knownOptions = command->options;
  knownOptions.push_back({'h', "help", false});
  Arguments args;
  std::string error;
  if (!ParseArguments(std::vector<std::string>(words.begin() + 1, words.end()), knownOptions, args, error))
    return UsageError(std::string(command->name) + ": " + error, command->name);
  if (args.Has("help")) {
    PrintCommandHelp(*command);
    return FinishStdout(kExitOk);
  }
  if (args.operands.size() < command->minOperands)
    return UsageError(std::string(command->name) + ": missing operand (" + command->synopsis + ")", command->name);
  if (args.operands.size() > command->maxOperands)
    return UsageError(std::string(command->name) + ": too many operands (" + command->synopsis + ")",
                      command->name);
  return command->run(args);
}

}  // namespace

#ifdef _WIN32
// Wide arguments carry any file name; the tool works in UTF-8.
int wmain(int argc, wchar_t **argv) {
  UseBinaryStdio();
  std::vector<std::string> words;
  for (int i = 1; i < argc; i++)
    words.push_back(WideToUtf8(argv[i]));
  return Run(words);
}
#else
int main(int argc, char **argv) {
  UseBinaryStdio();
  return Run(std::vector<std::string>(argv + 1, argv + argc));
}
#endif
