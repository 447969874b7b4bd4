// dvd-image mount: checks everything that can be checked before mounting
// (the image, the tree, DIR), then serves the tree until it is unmounted
// or the server gets SIGTERM, SIGINT or SIGHUP.
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "ImageAccess.h"
#include "ImageFs.h"
#include "Mount.h"
#include "MountArgs.h"
#include "ReadAhead.h"
#include "SessionLoop.h"
#include "StderrCapture.h"

const char kMountSynopsis[] =
    "IMAGE DIR [--fs auto|udf|rockridge|joliet|iso9660] [--session N | --track N | --sector N] [--tracks] [-f] "
    "[-o OPTIONS]";
const char kMountHelp[] =
    "Shows the image as a read-only folder at DIR, an empty directory, through\n"
    "FUSE, without root. The server runs in the background until \"dvd-image\n"
    "umount DIR\" (or fusermount3 -u DIR); it also ends on SIGTERM.\n"
    "  --fs TREE          which tree to show: auto (the default tree, as info\n"
    "                     names it), or that one\n"
    "  --session N        the file system of session N (by default the last\n"
    "                     that holds data, as a drive reads the disc)\n"
    "  --track N          the file system of data track N\n"
    "  --sector N         a volume that starts at block N\n"
    "  --tracks           a folder \"tracks\" beside the files, holding each audio\n"
    "                     track as trackNN.wav (a disc of audio only shows that)\n"
    "  -f, --foreground   serve in the foreground; Ctrl-C unmounts\n"
    "  -o OPTIONS         FUSE mount options, comma-separated (allow_other,\n"
    "                     default_permissions to enforce the recorded modes, ...)\n"
    "Recorded modes, owners and link targets are shown where the disc has them;\n"
    "otherwise files are 0444 and directories 0555, owned by the user who mounts.\n"
    "Exit status, as for every command: 0 mounted; 1 FUSE could not mount; 2 bad\n"
    "command line; 3 the image cannot be opened, is no disc image, or the tree\n"
    "asked for is not served; 5 DIR is missing, not a directory, or not empty.\n";

namespace {

// Hands the code back so that a caller can print its message and leave in one statement.
int Fail(int code, const std::string &message) {
  std::fprintf(stderr, "dvd-image: %s\n", message.c_str());
  std::fflush(stderr);
  return code;
}

// The separator goes in only once out has text: "a" and "b" with "; " give "a; b", and an empty
// list gives an empty string.
std::string Joined(const std::vector<std::string> &parts, const char *separator) {
  std::string out;
  for (const std::string &part : parts)
    out += (out.empty() ? "" : separator) + part;
  return out;
}

struct Served {
  OpenedImage image;
  const disc::Tree *tree = nullptr;  // the tree served
  std::unique_ptr<disc::Tree> withTracks;  // --tracks: the tree served
};

// With --tracks, the tree chosen (or none, on a disc of audio only) and
// the folder of tracks beside it.
int AddTracks(const MountArgs &args, Served &out) {
  out.withTracks = disc::TreeWithTracks(*out.image.disc, out.tree);
  if (!out.withTracks)
    return Fail(kExitBadImage, "cannot read image '" + args.image + "': --tracks: the disc has no audio track");
  out.tree = out.withTracks.get();
  return kExitOk;
}

// The image and its tree, opened as every other command opens them, so
// that the same image gives the same message and status.
int OpenServed(const MountArgs &args, Served &out) {
  ImageChoice choice;
  choice.fs = args.autoTree ? "auto" : TreeKey(args.tree);
  choice.open = args.open;
  std::string why;
  switch (OpenImage(args.image, choice, out.image, why)) {
    case OpenStatus::Ok:
      out.tree = out.image.tree;
      why = Truncation(out.image);
      if (!why.empty())
        std::fprintf(stderr, "dvd-image: image '%s' is truncated: %s\n", args.image.c_str(), why.c_str());
      return args.tracks ? AddTracks(args, out) : kExitOk;
    case OpenStatus::NotServed:
      // A disc of audio only holds no tree, and --tracks serves its tracks.
      if (args.tracks && args.autoTree && out.image.disc && out.image.disc->Trees().empty())
        return AddTracks(args, out);
      return Fail(kExitBadImage, "cannot read image '" + args.image + "': " + why);
    case OpenStatus::CannotOpen:
    case OpenStatus::NoFileSystem:
      break;
  }
  return Fail(kExitBadImage, "cannot open image '" + args.image + "': " + why);
}

// DIR must be an empty directory: mounting over files would hide them.
int CheckDir(const std::string &dir, std::string &absolute) {
  struct stat info;
  if (stat(dir.c_str(), &info) != 0)
    return Fail(kExitMountDir, dir + ": " + std::strerror(errno));
  if (!S_ISDIR(info.st_mode))
    return Fail(kExitMountDir, dir + ": not a directory");
  DIR *listing = opendir(dir.c_str());
  if (!listing)
    return Fail(kExitMountDir, dir + ": " + std::strerror(errno));
  bool empty = true;
  while (struct dirent *item = readdir(listing))
    if (std::strcmp(item->d_name, ".") != 0 && std::strcmp(item->d_name, "..") != 0) {
      empty = false;
      break;
    }
  closedir(listing);
  if (!empty)
    return Fail(kExitMountDir, dir + ": not an empty directory");
  // The server leaves the working directory; unmounting needs the full path.
  char resolved[PATH_MAX];
  if (!realpath(dir.c_str(), resolved))
    return Fail(kExitMountDir, dir + ": " + std::strerror(errno));
  absolute = resolved;
  return kExitOk;
}

// fsname is shown by mount(8) and df; commas and backslashes would split
// or escape FUSE's option list.
std::string EscapedOption(const std::string &value) {
  std::string out;
  for (char c : value) {
    // For example, a,b\c comes out as a\,b\\c.
    if (c == ',' || c == '\\')
      out += '\\';
    out += c;
  }
  return out;
}

// Frees libfuse's argument list on every way out of Mount. fuse_opt_add_arg copies each word, so
// Add may be given a temporary string.
struct FuseArgs {
  struct fuse_args args = FUSE_ARGS_INIT(0, nullptr);
  ~FuseArgs() { fuse_opt_free_args(&args); }
  void Add(const std::string &word) { fuse_opt_add_arg(&args, word.c_str()); }
};

// Undoes just the steps that Mount completed, as recorded in se, signals and mounted. The session
// is destroyed last because removing the handlers and unmounting both still need it.
struct Session {
  struct fuse_session *se = nullptr;
  bool mounted = false;
  bool signals = false;
  void Unmount() {
    if (mounted)
      fuse_session_unmount(se);
    // Makes a second call do nothing: Serve unmounts early, and the destructor calls this again.
    mounted = false;
  }
  ~Session() {
    if (signals)
      fuse_remove_signal_handlers(se);
    Unmount();
    if (se)
      fuse_session_destroy(se);
  }
};

int Mount(const MountArgs &args, const std::string &dir, ImageFs &fs, Session &session) {
  FuseArgs fuse;
  fuse.Add("dvd-image");
  for (const std::string &option : args.fuseOptions) {
    fuse.Add("-o");
    fuse.Add(option);
  }
  char absolute[PATH_MAX];
  const std::string image = realpath(args.image.c_str(), absolute) ? absolute : args.image;
  // Last, so that no -o turns the mount writable.
  fuse.Add("-o");
  fuse.Add("ro,subtype=dvd-image,fsname=" + EscapedOption(image) + ",max_read=" + std::to_string(kMaxRead));
  StderrCapture said;
  session.se = fuse_session_new(&fuse.args, &ImageFsOperations(), sizeof(struct fuse_lowlevel_ops), &fs);
  const std::string why = said.Text();
  if (!session.se)
    return Fail(kExitUsage, "FUSE did not accept the options " + Joined(args.fuseOptions, ",") +
                                 (why.empty() ? std::string() : " (" + why + ")"));
  if (fuse_set_signal_handlers(session.se) != 0)
    return Fail(kExitFailure, "cannot set the signal handlers");
  session.signals = true;
  StderrCapture mounting;
  const int mounted = fuse_session_mount(session.se, dir.c_str());
  const std::string refusal = mounting.Text();
  if (mounted != 0)
    return Fail(kExitFailure, "FUSE could not mount " + image + " at " + dir +
                                  (refusal.empty() ? std::string() : " (" + refusal + ")"));
  session.mounted = true;
  RaiseReadAhead(dir, kMaxRead);  // where the kernel lets us; else its default stands
  return kExitOk;
}

int Serve(Session &session, ImageFs &fs) {
  fs.Attach(session.se);
  // Enough workers for parallel readers plus the kernel's read-ahead.
  const int status = ServeSession(session.se, 8);
  // Unmounted first: closing the device fails what the kernel still waits
  // for, so no pushing thread waits for one of its pages forever.
  session.Unmount();
  fs.Detach();
  return status < 0 ? kExitFailure : kExitOk;
}

// Prepares and mounts; in the background, tells the waiting parent through
// report once the mount stands (or which status it failed with).
int MountAndServe(const MountArgs &args, int report) {
  auto tell = [&](int code) {
    if (report >= 0) {
      const unsigned char byte = static_cast<unsigned char>(code);
      const ssize_t sent = write(report, &byte, 1);
      (void)sent;  // a parent that is gone has nobody to tell
      close(report);
      report = -1;
    }
    return code;
  };
  Served served;
  int code = OpenServed(args, served);
  if (code != kExitOk)
    return tell(code);
  std::string dir;
  code = CheckDir(args.dir, dir);
  if (code != kExitOk)
    return tell(code);
  ImageFs fs(*served.image.disc, *served.tree, {getuid(), getgid()});
  Session session;
  code = Mount(args, dir, fs, session);
  if (code != kExitOk)
    return tell(code);
  if (report >= 0) {
    // Detached from the terminal like any daemon; messages from here on
    // would have no reader.
    const int moved = chdir("/");
    (void)moved;
    const int null = open("/dev/null", O_RDWR);
    if (null >= 0) {
      dup2(null, STDIN_FILENO);
      dup2(null, STDOUT_FILENO);
      dup2(null, STDERR_FILENO);
      if (null > STDERR_FILENO)
        close(null);
    }
  }
  tell(kExitOk);
  return Serve(session, fs);
}

int Background(const MountArgs &args) {
  int channel[2];
  if (pipe(channel) != 0)
    return Fail(kExitFailure, std::string("cannot start the server: ") + std::strerror(errno));
  std::fflush(nullptr);
  const pid_t child = fork();
  if (child < 0)
    return Fail(kExitFailure, std::string("cannot start the server: ") + std::strerror(errno));
  if (child == 0) {
    close(channel[0]);
    setsid();
    _exit(MountAndServe(args, channel[1]));
  }
  close(channel[1]);
  unsigned char code = 0;
  ssize_t got;
  do
    got = read(channel[0], &code, 1);
  while (got < 0 && errno == EINTR);
  close(channel[0]);
  if (got == 1) {
    if (code != kExitOk)
      waitpid(child, nullptr, 0);
    return code;
  }
  int status = 0;
  waitpid(child, &status, 0);
  if (WIFSIGNALED(status))
    return Fail(kExitFailure, "the mount server ended on signal " + std::to_string(WTERMSIG(status)) +
                                  " before mounting " + args.image);
  return Fail(kExitFailure, "the mount server ended before mounting " + args.image);
}

}  // namespace

int RunMount(const std::vector<std::string> &words) {
  MountArgs args;
  std::string error;
  if (!ParseMountArgs(words, args, error))
    return Fail(kExitUsage, error + " (see dvd-image mount --help)");
  if (args.help) {
    std::printf("Usage: dvd-image mount %s\n%s", kMountSynopsis, kMountHelp);
    return kExitOk;
  }
  return args.foreground ? MountAndServe(args, -1) : Background(args);
}
