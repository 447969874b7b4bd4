// The kernel starts every FUSE mount with the default read-ahead (128 KiB)
// whatever the server asks for; where the server may (root), it raises
// its own mount's read-ahead so that large files arrive in large requests.
#pragma once

#include <string>

// True when the read-ahead of the FUSE mount at mountPoint is now bytes.
// Reads /proc/self/mountinfo and writes the mount's read_ahead_kb in sysfs;
// never touches the mount itself, so it may run before the server does.
bool RaiseReadAhead(const std::string &mountPoint, unsigned bytes);
