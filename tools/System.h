// What the tool needs from the operating system beyond the C++ library:
// its standard streams and console, local time, and the clean-up that runs
// when the user interrupts it. One implementation file per system.
#pragma once

#include <cstddef>
#include <cstdint>
#include <ctime>
#include <string>

// Whether extraction applies the Windows naming rules.
extern const bool kWindowsNames;

// Bytes go out exactly as written, also on Windows.
void UseBinaryStdio();
bool StdoutIsTerminal();
bool StderrIsTerminal();

// Writes UTF-8 text or data to standard output or error. On a Windows
// console the text goes out as UTF-16, so that every script shows.
// False after a failed write; *closed tells that the reader went away.
bool WriteToStdout(const void *data, size_t size, bool *closed);
void WriteToStderr(const std::string &text);

// Broken-down local time; false when the system cannot give one.
bool LocalTime(int64_t seconds, std::tm &out);

// Runs on SIGINT and SIGTERM (a console's Ctrl-C and close on Windows)
// before the process ends with the signal's status. It must only make
// async-signal-safe calls.
void OnInterrupt(void (*cleanUp)());
// For worker threads: interruptions are then handled on another thread, so
// that the clean-up may wait for the workers.
void LeaveInterruptsToOthers();
// For worker threads that open and close many files: a descriptor table of
// their own, so that they do not all wait on one lock nor pass the count of
// a shared file's users between them. Descriptors opened before stay good;
// those the thread opens after are good on it alone.
void KeepOwnDescriptors();

// The text of an errno value or of a Windows error code.
std::string ErrorText(int error);

// Whether a file exists at a UTF-8 path, for messages; and whether it is a
// directory.
bool PathIsDirectory(const std::string &path);

// Names from the exports, in the ANSI code page, as UTF-8 (on POSIX the
// code page is UTF-8 already and only bytes that are not are repaired).
std::string AnsiToUtf8(const std::string &ansi);
std::string Utf8ToAnsi(const std::string &utf8);

// A UTF-8 name in lower case, as the system compares names where it does
// not tell letter case apart.
std::string LowerCaseName(const std::string &utf8);

// A path by which the image on standard input ("-") opens: standard input
// itself where it is a file, else a copy of it in TMPDIR (TEMP on Windows)
// that goes when the process ends, also when interrupted (on Windows at a
// normal end where the image is closed by then, else on the next run that
// copies one). Empty, why set, where it cannot be had (no room, say).
std::string StandardInputImage(std::string &why);

// Whether a UTF-8 path names a regular file this process may read; why
// says what stands in the way.
bool CanReadFile(const std::string &utf8Path, std::string &why);

// A file on the host as verify --against compares it, links not followed.
struct HostEntry {
  enum Kind { Missing, Directory, File, Symlink, Other } kind = Missing;
  uint64_t size = 0;
  uint32_t mode = 0;        // permission bits, where the system has them
  bool hasMode = false;
  int64_t modified = 0;     // seconds since 1970 UTC
  std::string linkTarget;   // UTF-8
};
HostEntry LookAtHostEntry(const std::string &utf8Path);
