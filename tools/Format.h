// How the tool writes facts down for people: sizes, dates, modes and kinds.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "disc/DiscView.h"

// "9.10 MiB"
std::string HumanBytes(unsigned long long bytes);
// ls -h: "512", "1.5K", "12M".
std::string ShortHumanBytes(unsigned long long bytes);

// "2024-05-01 12:30:45" in local time, or in UTC when utc is set; "-" for
// no date.
std::string FormatDate(const disc::Time &time, bool utc);
// "2024-05-01T12:30:45Z" for JSON; empty for no date.
std::string FormatIsoDate(const disc::Time &time);

// "drwxr-xr-x": the kind and the permission bits (Permissions.h).
std::string ModeText(const disc::Entry &entry);
// "directory", "file", "symlink", "block device", ...
const char *KindName(disc::EntryKind kind);
// The JSON spelling: "directory", "file", "symlink", "blockdevice", ...
const char *KindKey(disc::EntryKind kind);
