// Text between the forms the tool meets: UTF-8 (its command line, JSON, and
// image paths for the library) and the system's ANSI code page (names inside
// the image). On Linux the code page is UTF-8, so only repairs are needed.
#pragma once

#include <string>

// Names from the library, for output that must be valid UTF-8 (JSON). On
// Linux, bytes that are not UTF-8 are taken as Latin-1.
std::string AnsiToUtf8(const std::string &ansi);

// A path inside the image given on the command line, for the library.
std::string Utf8ToAnsi(const std::string &utf8);

#ifdef _WIN32
std::wstring Utf8ToWide(const std::string &utf8);
std::string WideToUtf8(const std::wstring &wide);
std::wstring AnsiToWide(const std::string &ansi);
std::string WideToAnsi(const std::wstring &wide);
#endif
