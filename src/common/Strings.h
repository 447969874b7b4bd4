// Narrow (bytes) and wide (UTF-16 code units) strings. Both are
// length-counted and NUL-terminated, and compare as unsigned units without
// case folding.
#pragma once

#include <string>

typedef std::string AString;
typedef std::u16string UString;
