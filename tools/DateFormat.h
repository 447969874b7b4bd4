// Dates from the library (_FILETIME, 100 ns since 1601, all zero for none)
// as Unix times and as text, in Coordinated Universal Time.
#pragma once

#include <cstdint>
#include <string>

#include "dvd_image.h"

bool HasDate(const FILETIME &date);

// Seconds and nanoseconds since 1970 (seconds may be negative).
void ToUnixTime(const FILETIME &date, int64_t &seconds, long &nanoseconds);

// "2024-05-01 12:30:45", or "-" for no date.
std::string FormatDate(const FILETIME &date);
// "2024-05-01T12:30:45Z", for JSON; empty for no date.
std::string FormatIsoDate(const FILETIME &date);
