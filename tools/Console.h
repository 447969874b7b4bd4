// The process's standard streams and command line.
#pragma once

#include <string>

// Bytes go out exactly as written, also on Windows.
void UseBinaryStdio();
bool StderrIsTerminal();
// Flushes standard output; reports a failed write and returns kExitFailure.
int FinishStdout(int status);
// Writes all of data to standard output; false after a failed write.
bool WriteStdout(const void *data, size_t size);
