// The text control files (cue sheets, CloneCD .ccd, cdrdao .toc): read
// whole, within a bound, and cut into lines and words.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "ImageSource.h"

namespace source {

// Larger than any real sheet of 99 tracks with its CD-TEXT.
const uint64_t kMaxControlText = 1u << 20;

// The whole file as text; false with *reason when it is larger than
// kMaxControlText, unreadable, or holds NUL bytes (not text).
bool ReadControlText(const ImageSource &file, std::string *text, std::string *reason);

// The lines of text without their CR/LF ends (a UTF-8 byte order mark
// dropped).
std::vector<std::string> SplitLines(const std::string &text);

// Words separated by blanks; a word in double quotes keeps its blanks and
// loses its quotes (one without its closing quote runs to the line's end).
std::vector<std::string> SplitWords(const std::string &line);

std::string AsciiUpper(std::string s);

// A decimal number (or 0x.. hexadecimal) that fits in int64; false for
// anything else.
bool ParseInteger(const std::string &text, int64_t *value);

}  // namespace source
