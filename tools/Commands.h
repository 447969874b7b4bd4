// The tool's commands and the steps they share: each step reports its own
// failure and gives the exit code for it.
#pragma once

#include <string>
#include <vector>

#include "ImageAccess.h"
#include "Options.h"
#include "Selection.h"
#include "Terminal.h"

struct Command {
  const char *name;
  const char *synopsis;  // operands and options, after "dvd-image NAME"
  const char *help;      // what the command does, before its options
  std::vector<OptionDef> options;
  size_t minOperands;
  size_t maxOperands;
  int (*run)(const Arguments &args);
  // Takes its words unparsed (mount, umount): run gets them all as operands.
  bool rawWords = false;
};

const std::vector<Command> &AllCommands();

int RunInfo(const Arguments &args);
int RunList(const Arguments &args);
int RunTree(const Arguments &args);
int RunCat(const Arguments &args);
int RunSum(const Arguments &args);
int RunExtract(const Arguments &args);
int RunBoot(const Arguments &args);
int RunTrack(const Arguments &args);
int RunVerify(const Arguments &args);

// --fs and --as-host, checked, and what to open of the image.
bool ChoiceFrom(const Arguments &args, ImageChoice &choice, std::string &error);
// --session, --track and --sector, checked; the mount takes them too.
bool OpenOptionsFrom(const Arguments &args, disc::OpenOptions &options, std::string &error);
bool AsksForPlace(const Arguments &args);

// --progress, --no-progress, or a progress line when standard error is a
// terminal and the work takes long.
Progress::Mode ProgressModeOf(const Arguments &args);

// Opens IMAGE (the first operand) with the chosen tree; kExitBadImage when
// it cannot. A tree that is not served fails unless allowUnserved is set
// (info).
int OpenForCommand(const Arguments &args, OpenedImage &image, bool allowUnserved = false);

// Resolves a path given on the command line; kExitNoPath when it names
// nothing, or something other than a directory where it ends in "/";
// kExitFailure when it names an entry the tree (info) left out.
int ResolveForCommand(const disc::Tree &tree, const std::string &path, Resolved &out,
                      const disc::TreeInfo *info = nullptr);

// IMAGE, and what the operands after it select less --exclude.
struct SelectedImage {
  OpenedImage image;
  Selection selection;
  int partly = kExitOk;  // to end with where some operand names nothing (said already)
};
// kExitOk unless the image cannot be read or nothing is selected.
int OpenSelected(const Arguments &args, SelectedImage &out);

// Entries the chosen tree left out below the directories among tops
// (damage, truncation): said in one line when there are any; their count.
// Commands that list or read a subtree then exit 1.
size_t SayLeftOut(OpenedImage &image, const std::vector<Selected> &tops);

// Leaves the disc's tables for the system to take back at exit: freeing
// 100,000 entries one by one is work nobody waits for.
void KeepUntilExit(OpenedImage &image);

// "BIOS", "UEFI", "PowerPC", "Mac" or "0x.."; "no", "1.44M floppy", ...
const char *BootEmulationText(uint8_t emulation);
