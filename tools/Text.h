// Text as the tool meets it: UTF-8 names from the image, the quoting a
// terminal needs, and the names an extraction may write.
#pragma once

#include <string>
#include <string_view>

#include "common/Utf8.h"

// Length of the well-formed UTF-8 sequence at text[i], or 0.
inline size_t Utf8SequenceAt(const char *text, size_t size, size_t i) { return utf8::SequenceAt(text, size, i); }
inline size_t Utf8SequenceAt(std::string_view text, size_t i) { return utf8::SequenceAt(text, i); }

// Valid UTF-8 for JSON: bytes that are not UTF-8 are taken as Latin-1.
inline std::string RepairUtf8(const std::string &text) { return utf8::Repair(text); }

// A name or path as a terminal may show it: unchanged when every character
// prints; otherwise in shell quotes with the others as $'\ooo' escapes, as
// GNU ls does, so that escape sequences never reach the terminal.
std::string TerminalQuoted(std::string_view text);
bool NeedsTerminalQuoting(std::string_view text);

// Whether a name from the image may become one entry in the output
// directory, and the name to use when it cannot stand as it is.
struct SafeName {
  enum Action { Keep, Rename, Skip } action = Keep;
  std::string name;  // UTF-8, for Keep and Rename
  std::string why;   // for Rename and Skip
};

// Everywhere: empty names, ".", ".." and names holding "/" or NUL are
// unsafe ("/" becomes "_", the rest are skipped). Windows rules add the
// backslash, drive prefixes, the characters Windows refuses, trailing dots
// and spaces and device names, each replaced with "_", and take bytes that
// are not UTF-8 as Latin-1.
SafeName MakeSafeName(std::string_view name, bool windowsRules);

// "a.txt" -> "a~2.txt": the form a renamed duplicate takes.
std::string NumberedName(const std::string &name, unsigned n);

// Equal but for the case of ASCII letters, as plain ISO 9660 names and file
// name endings are matched.
bool EqualIgnoringAsciiCase(std::string_view a, std::string_view b);
