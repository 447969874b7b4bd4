// Everything written to standard error: one line per message, and the
// progress line, which a message clears first. Safe to call from the writer
// threads.
#pragma once

#include <string>

void ReportError(const std::string &message);
void ReportNote(const std::string &message);

// Replaces the status line (no newline); an empty line removes it.
void ShowStatusLine(const std::string &line);
// Ends the status line with a newline, so that it stays on screen.
void KeepStatusLine();

// Quotes a name or path for a message.
std::string Quoted(const std::string &text);
