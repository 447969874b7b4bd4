// dvd-image mount and umount: an image served as a read-only folder
// through FUSE (Linux only; the build leaves both out without libfuse 3).
#pragma once

#include <string>
#include <vector>

// Exit statuses of mount, each its own so that scripts can tell why
// nothing was mounted. umount passes fusermount3's status through.
enum MountExit {
  kMountOk = 0,
  kMountFailed = 1,       // FUSE refused to mount, or the server ended before mounting
  kMountUsage = 2,        // bad command line, unknown FUSE option
  kMountCannotOpen = 3,   // the image does not exist or cannot be read
  kMountNoTree = 4,       // the --fs tree is not in the image or is not served
  kMountNotImage = 5,     // no file system the view serves
  kMountBadDir = 6,       // DIR is missing, not a directory, or not empty
};

// args are the words after the command's name.
int RunMount(const std::vector<std::string> &args);
int RunUmount(const std::vector<std::string> &args);

// For the tool's help listing.
extern const char kMountSynopsis[];
extern const char kMountHelp[];
extern const char kUmountSynopsis[];
extern const char kUmountHelp[];
