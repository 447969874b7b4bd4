// Conversions between the image path's UTF-8, the platform's UTF-16 and
// the ANSI code page that names cross the boundary in.
#pragma once

#include <cstddef>

#include "../common/Strings.h"
#include "../common/ResultCodes.h"

// Capacity of the UTF-16 image path, terminator included.
const int kImagePathUnits = 256;

// False when the path does not convert or does not fit.
bool ImagePathToWide(const char *utf8Path, char16_t (&out)[kImagePathUnits]);

// Both return false when the platform conversion fails; an empty input
// gives an empty result without a platform call.
bool AnsiToWide(const AString &s, UString &out);
// Characters without a mapping become "_"; usedDefault tells if any did.
bool WideToAnsi(const UString &s, AString &out, bool *usedDefault = nullptr);

// NUL-terminated UTF-16 to a new[]-allocated NUL-terminated ANSI string
// (the system's default character for unmappable ones), or null when the
// conversion is empty or fails. The caller delete[]s it.
char *WideToAnsiZ(const char16_t *text);

// Big-endian UCS-2 bytes to UTF-16 units in dest, which the caller has
// zero-filled with room for (n + 1) / 2 units; an odd last byte becomes the
// high half of a unit whose low half is zero.
void SwapUcs2(const Byte *src, size_t n, char16_t *dest);
