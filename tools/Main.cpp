// dvd-image: browse, read and extract disc images. The command table, the
// help it makes, and the dispatch.
#include <algorithm>
#include <string>
#include <vector>

#include "Commands.h"
#include "System.h"

#ifdef DVD_IMAGE_HAVE_MOUNT
#include "mount/Mount.h"
#endif

namespace {

// Definitions that several commands share stand here once, so that spelling and help text stay the
// same in each. The first field is the short letter, 0 where there is none; the third says whether
// the option takes a value.
const OptionDef kJson{0, "json", false, "write JSON (UTF-8, dates in UTC) instead of text"};
const OptionDef kLong{'l', "long", false,
                      "mode, link count, hidden flag, size (a device's major, minor) and date before each name"};
// Taking the letter h here has an effect elsewhere: in a command that lists this option, OptionsOf
// leaves --help without its short form.
const OptionDef kHuman{'h', "human-readable", false, "sizes as 1.5K, 12M, 3.2G"};
const OptionDef kForce{'f', "force", false, "replace what exists already"};
// Being repeatable, it has to be read with Arguments::Values. Arguments::Value gives only the last
// pattern: after "--exclude a --exclude b" it returns "b".
const OptionDef kExclude{0, "exclude", true, "leave out what the pattern names, and all below it (repeatable)", "PATTERN"};
const OptionDef kProgress{0, "progress", false, "always show the progress line"};
// A separate option, not the negation of kProgress: ParseArguments accepts both in one command
// line and records both.
const OptionDef kNoProgress{0, "no-progress", false,
                            "never show it (by default it shows on a terminal once the work takes a while)"};
// Any number of PATH operands.
constexpr size_t kAnyNumber = (size_t)-1;

// Every command takes these.
const std::vector<OptionDef> kCommon = {
    {0, "fs", true, "the tree to read: auto (the richest served; info says which and why), udf, rockridge, joliet, iso9660",
     "FS"},
    {0, "as-host", false, "read through the library's twenty exports, exactly as a host sees the image (not on 64-bit Windows)"},
    {0, "deleted", false, "UDF: show entries marked deleted too, each marked \"(deleted)\""},
    {0, "session", true, "read the file system of session N (by default the last that holds data)", "N"},
    {0, "track", true, "read the file system of data track N", "N"},
    {0, "sector", true, "read a volume that starts at block N (a track copied out of a disc starts there)", "N"},
    {0, "utc", false, "dates in UTC rather than local time"},
    {0, "help", false, "this help"},
};

#ifdef DVD_IMAGE_HAVE_MOUNT
// Fits RunMount to the signature the table's run field has. The row sets rawWords, so operands
// holds every word after the command name, options included, in the order given.
int MountCommand(const Arguments &args) { return RunMount(args.operands); }
int UmountCommand(const Arguments &args) { return RunUmount(args.operands); }
#endif

}  // namespace

// The table is built on the first call and lives until the program ends, so pointers into it, such
// as those FindCommand returns, stay valid. The order of the rows is the order in which
// PrintOverview lists them. The two numbers in a row are the least and most operands, with IMAGE
// counted: cat has 2 as its least, for IMAGE and one PATH. A row that ends in true gets its words
// unparsed, and its operand limits are not looked at.
const std::vector<Command> &AllCommands() {
  static const std::vector<Command> commands = {
      {"info", "IMAGE [--json] [-v]",
       "Lists every file system the image holds, served or not (and why not), with\n"
       "its label, revision, volume set, application and recording dates; which\n"
       "tree is read and why; how many directories and files it holds and their\n"
       "size; the El Torito boot entries; the disc's sessions and tracks, and\n"
       "which track is read. Exits 3 when no tree is served.\n",
       {kJson, {'v', "verbose", false, "every entry a tree left out, not the first few"}}, 1, 1, RunInfo},
      {"ls", "IMAGE [PATH...] [-lh] [--exclude PATTERN] [--json]",
       "Lists one directory (the root by default); directories end in \"/\". With\n"
       "several PATHs, files first, then each directory under its path. Exits 1\n"
       "where the tree left out entries below a directory listed (a damaged or\n"
       "truncated image).\n",
       {kLong, kHuman, kJson, kExclude}, 1, kAnyNumber, RunList},
      {"tree", "IMAGE [PATH...] [-lh] [--paths [-0]] [--exclude PATTERN] [--json]",
       "Lists a directory and everything below it, indented. Exits 1 where the\n"
       "tree left out entries below it (a damaged or truncated image).\n",
       {kLong, kHuman, kJson, kExclude,
        {0, "paths", false, "one path per line, relative to PATH (to the root with patterns), for scripts"},
        {'0', "null", false, "with --paths: end each path with a NUL byte instead of a newline"}},
       1, kAnyNumber, RunTree},
      {"cat", "IMAGE PATH... [--exclude PATTERN]",
       "Writes the bytes of files to standard output, one after the other\n"
       "(symbolic links are followed); a pattern writes every file it matches.\n",
       {kExclude}, 2, kAnyNumber, RunCat},
      {"sum", "IMAGE [PATH...] [--exclude PATTERN] [--progress | --no-progress]",
       "Prints a SHA-256 line for every file below PATH (the whole image by\n"
       "default), named exactly as extract writes it (unsafe names replaced by\n"
       "the same rules, entries extract skips left out), so that \"sha256sum -c\"\n"
       "run in the extraction's directory checks the extracted files. On a\n"
       "terminal, names that would act on it are quoted as ls quotes them. Exits\n"
       "1 where the tree left out entries below PATH.\n",
       {kExclude, kProgress, kNoProgress}, 1, kAnyNumber, RunSum},
      {"extract", "IMAGE [PATH...] [-C DIR] [-f | --skip-existing] [-p] [--same-owner | --preserve] [--no-links] [--keep-partial] [--exclude PATTERN] [--progress | --no-progress]",
       "Copies a file, or a directory and everything below it, into DIR (the\n"
       "current directory by default); the whole image when PATH is left out.\n"
       "Each PATH lands under its own name; what a pattern (\"*.txt\", \"docs/**\")\n"
       "matches keeps its path from the root. Files keep their modification\n"
       "times and permission bits (setuid, setgid and sticky only with -p; trees\n"
       "that record none give r--r--r--, and directories stay writable by their\n"
       "owner); symbolic links are made as links and never followed; hard links\n"
       "recorded in the image become hard links (files recorded as links whose\n"
       "data differ are written on their own, and said). Each file is written\n"
       "under a temporary name and renamed when complete; a file the image\n"
       "cannot give in full is said and never written under its name; those a\n"
       "killed run left (the process that wrote them is gone) are removed by the\n"
       "next run, which says so. Nothing is written outside DIR: names that are\n"
       "empty, \".\" or \"..\" are skipped, and names the system cannot hold are\n"
       "written under a safe replacement, each said on standard error. Links\n"
       "found in DIR are never followed. Exits 1 where the tree left out entries\n"
       "below PATH (a damaged or truncated image).\n",
       {{'C', "directory", true, "where to write", "DIR"},
        kForce,
        {0, "skip-existing", false, "keep files that exist already, quietly"},
        {'p', "preserve-permissions", false,
         "keep setuid, setgid and sticky bits, and make FIFOs and device files (devices need root)"},
        {0, "same-owner", false, "give entries their recorded owner and group (needs root)"},
        {0, "preserve", false, "both -p and --same-owner, everything the image records"},
        {0, "no-links", false, "leave symbolic links out"},
        {0, "keep-partial", false, "keep what the image holds of a file cut short, as NAME.partial"},
        kExclude,
        kProgress,
        kNoProgress},
       1, kAnyNumber, RunExtract},
      {"track", "IMAGE N [-o FILE] [--force]",
       "Writes audio track N as a WAV file (16-bit stereo at 44.1 kHz) to FILE\n"
       "(\"-\" for standard output; by default IMAGE's name with \"-track\" and N\n"
       "and \".wav\"). \"dvd-image info\" lists the tracks.\n",
       {{'o', "output", true, "where to write", "FILE"}, kForce},
       2, 2, RunTrack},
      {"boot", "IMAGE [--list] [--entry N] [--file] [-o FILE] [--force]",
       "Lists the El Torito boot catalog (--list), with the file of the tree that\n"
       "holds each boot image, or writes one boot image: the default entry unless\n"
       "--entry says which, to FILE (\"-\" for standard output; by default IMAGE's\n"
       "name with \"-boot\" and the entry number). A no-emulation entry records\n"
       "only the sectors the firmware loads; --file writes the whole file instead.\n",
       {{0, "list", false, "list the catalog's entries"},
        {0, "entry", true, "the entry to write, as --list numbers them", "N"},
        {0, "file", false, "write the whole file of the tree that holds the boot image"},
        {'o', "output", true, "where to write", "FILE"},
        kForce},
       1, 1, RunBoot},
      {"verify", "IMAGE [--against DIR [--meta]] [--json] [--progress | --no-progress]",
       "Checks that the image is whole and what it claims to be, one line per\n"
       "check that applies: its size against the size its volume claims; every\n"
       "tree read in full, and every file of the chosen tree read; each checksum\n"
       "list it carries (md5sum.txt, MD5SUMS, SHA256SUMS, sha256sum.txt, *.md5);\n"
       "the isomd5sum tag of install media (as checkisomd5 checks it); xorriso's\n"
       "MD5 tags (as xorriso -check_md5 checks them); and with --against, a\n"
       "directory the tree should match by names, kinds, sizes, bytes and link\n"
       "targets. Exits 0 when everything checked holds and 1 when anything does\n"
       "not.\n",
       {{0, "against", true, "compare the tree with this directory", "DIR"},
        {0, "meta", false, "with --against: compare modes and modification times too"},
        kJson,
        kProgress,
        kNoProgress},
       1, 1, RunVerify},
#ifdef DVD_IMAGE_HAVE_MOUNT
      {"mount", kMountSynopsis, kMountHelp, {}, 0, 0, MountCommand, true},
      {"umount", kUmountSynopsis, kUmountHelp, {}, 0, 0, UmountCommand, true},
#endif
  };
  return commands;
}

namespace {

// Only the full name matches, in the same case: "extract" is found, "ext" and "Extract" are not.
// Null means there is no such command, and callers must test for it before use.
const Command *FindCommand(const std::string &name) {
  for (const Command &command : AllCommands())
    if (name == command.name)
      return &command;
  return nullptr;
}

// Builds the full set of options for one command, used both to parse its words and to print its
// help, so that the two agree. It works on a copy, because the short letter of --help differs from
// command to command.
std::vector<OptionDef> OptionsOf(const Command &command) {
  std::vector<OptionDef> all = command.options;
  // The common options go last, which puts --help at the very end of the list; the change to
  // all.back() below relies on that. An option added to kCommon must therefore stand before
  // "help".
  all.insert(all.end(), kCommon.begin(), kCommon.end());
  // -h is help wherever it does not mean human-readable sizes.
  bool shortH = false;
  for (const OptionDef &option : all)
    shortH = shortH || option.shortName == 'h';
  // For ls and tree, -h stays with --human-readable and help has only its long form. For cat,
  // which has no h of its own, -h becomes help. Without the test, the help of ls would show -h on
  // two lines.
  if (!shortH)
    all.back().shortName = 'h';
  return all;
}

void PrintOverview() {
  std::string text =
      "Usage: dvd-image COMMAND IMAGE [ARGUMENTS]\n"
      "Browse, read and extract UDF and ISO 9660 disc images, in 2048-byte blocks\n"
      "or raw CD sectors (2352, 2336, 2448), of one session or several.\n\n"
      "Commands:\n";
  // One line per table row, so a new command shows up here without further work.
  for (const Command &command : AllCommands()) {
    std::string name = command.name;
    // Pads the name to 8 columns so that the synopses line up: "ls" gets six spaces, "extract"
    // one. The max matters for a name longer than 8, which resize would otherwise cut short. The
    // template argument is spelled out because 8 is an int and size() is not, and std::max wants
    // both of one type.
    name.resize(std::max<size_t>(8, name.size()), ' ');
    text += "  " + name + " " + command.synopsis + "\n";
  }
  text +=
      "\nAn image may be compressed (CSO, ZSO, .gz, .xz, .zst, .bz2): it is read as the\n"
      "image it holds. Paths inside an image are names joined by \"/\"; links on the\n"
      "way are followed; on plain ISO 9660, NAME;N is version N of a file recorded\n"
      "in several. ls, tree, cat, sum and extract take several PATHs, shell-style\n"
      "patterns ('*.txt', 'docs/**') and --exclude PATTERN. IMAGE \"-\" reads the\n"
      "image from standard input. An image shorter than its volume claims is said\n"
      "to be truncated. \"dvd-image COMMAND --help\" says more about each command.\n\n" +
      ExitStatusHelp();
  WriteStdout(text);
}

void PrintCommandHelp(const Command &command) {
  std::string text = "Usage: dvd-image " + std::string(command.name) + " " + command.synopsis + "\n" + command.help;
  for (const OptionDef &option : OptionsOf(command)) {
    // An option without help text is left out of the listing, though ParseArguments still accepts
    // it.
    if (!option.help)
      continue;
    // Both forms are six characters wide, so the long names start in the same column whether or
    // not there is a short letter.
    std::string left = option.shortName ? std::string("  -") + option.shortName + ", " : std::string("      ");
    left += "--" + std::string(option.longName);
    if (option.takesValue)
      left += std::string(" ") + (option.valueName ? option.valueName : "VALUE");
    // The help text starts at column 26. "      --exclude PATTERN" is 23 characters long and gets
    // three spaces; "  -p, --preserve-permissions" is 28, so its help moves to the next line,
    // indented by 26. A left part of exactly 26 also breaks, since no space would remain between
    // it and the text.
    if (left.size() < 26)
      left.resize(26, ' ');
    else
      left += "\n" + std::string(26, ' ');
    text += left + option.help + "\n";
  }
  WriteStdout(text);
}

// Returns the exit status, so that callers can report and leave in one statement. With command
// "ls" the hint reads "see dvd-image ls --help"; null stands for no particular command and gives
// "see dvd-image --help".
int UsageError(const std::string &message, const char *command) {
  ReportError(message + " (see dvd-image " + (command ? std::string(command) + " " : std::string()) + "--help)");
  return kExitUsage;
}

// Carries out one command line, given without the program's name, and returns the exit status. The
// checks run from general to particular: help and version, the command's name, its options, its
// operand count, and the choice of image. The command's own function starts only when all that
// apply have passed.
int Run(const std::vector<std::string> &words) {
  if (words.empty())
    return UsageError("no command given", nullptr);
  const std::string &first = words[0];
  // These words count only in first place. With a second word, "help ls" prints the same text as
  // "ls --help"; words after the second are ignored.
  if (first == "--help" || first == "-h" || first == "help") {
    const Command *command = words.size() > 1 ? FindCommand(words[1]) : nullptr;
    // A null command has two meanings here, none named and none found, and the word count tells
    // them apart.
    if (words.size() > 1 && !command)
      return UsageError("help: unknown command " + Quoted(words[1]), nullptr);
    if (command)
      PrintCommandHelp(*command);
    else
      PrintOverview();
    // The result goes through FinishStdout again in main, so that function has to bear being
    // called twice, the second time with the status it returned the first.
    return FinishStdout(kExitOk);
  }
  if (first == "--version") {
    WriteStdout(std::string("dvd-image ") + DVD_IMAGE_VERSION + "\n");
    return FinishStdout(kExitOk);
  }
  const Command *command = FindCommand(first);
  if (!command)
    return UsageError("unknown command " + Quoted(first), nullptr);
  Arguments args;
  // Such a command reads its own words, so this comes before any parsing. Even "--help" reaches it
  // as an operand, and none of the checks below apply.
  if (command->rawWords) {
    args.operands.assign(words.begin() + 1, words.end());
    return command->run(args);
  }

  std::string error;
  // The command's own name is left out, so operands[0] is the first operand, IMAGE in the
  // synopses.
  if (!ParseArguments(std::vector<std::string>(words.begin() + 1, words.end()), OptionsOf(*command), args, error))
    return UsageError(std::string(command->name) + ": " + error, command->name);
  // Tested before the operands are counted, so that "dvd-image cat --help" works without an IMAGE.
  // Parsing has come first, though: an unknown option beside --help is still a usage error.
  if (args.Has("help")) {
    PrintCommandHelp(*command);
    return FinishStdout(kExitOk);
  }
  // "cat disc.iso" stops here, with one operand where two are needed.
  if (args.operands.size() < command->minOperands)
    return UsageError(std::string(command->name) + ": missing operand (" + command->synopsis + ")", command->name);
  // kAnyNumber is the largest size_t, so for commands that use it this comparison is never true
  // and needs no special case.
  if (args.operands.size() > command->maxOperands)
    return UsageError(std::string(command->name) + ": too many operands (" + command->synopsis + ")",
                      command->name);
  // Filled only to have the arguments judged: a choice that ChoiceFrom refuses becomes a usage
  // error before the command does any work. The result is then dropped, as run receives args
  // alone.
  ImageChoice choice;
  if (!ChoiceFrom(args, choice, error))
    return UsageError(std::string(command->name) + ": " + error, command->name);
  return command->run(args);
}

}  // namespace

// Wide arguments carry any file name on Windows; the tool works in UTF-8.
#if defined(_WIN32)
#include "WideText.h"
// Counting starts at 1 to skip the program's name, which Run does not expect. The status Run
// returns passes through FinishStdout, whose result becomes the exit code.
int wmain(int argc, wchar_t **argv) {
  UseBinaryStdio();
  std::vector<std::string> words;
  for (int i = 1; i < argc; i++)
    words.push_back(WideToUtf8(argv[i]));
  return FinishStdout(Run(words));
}
#else
// Here the arguments are taken over byte for byte, with no conversion. UseBinaryStdio comes before
// Run because Run may already write output.
int main(int argc, char **argv) {
  UseBinaryStdio();
  return FinishStdout(Run(std::vector<std::string>(argv + 1, argv + argc)));
}
#endif
