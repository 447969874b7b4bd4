// The library's one diagnostic channel: lines appended to a file named
// after the library's module in the temporary directory, "<module>.1.log",
// which moves to "<module>.2.log" once it passes 8 KiB.
#pragma once

// printf-style. Every failure (module or temporary directory unknown, path
// too long, file not writable) drops the line silently. Returns 1.
int WriteLog(const char *format, ...);
