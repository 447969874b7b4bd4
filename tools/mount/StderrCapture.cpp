/*
 * Points descriptor 2 at a temporary file from construction until Text or the destructor, so that
 * what child processes write is caught too; without such a file stderr stays as it was and Text
 * gives an empty string.
 */
#include "StderrCapture.h"

#include <unistd.h>

StderrCapture::StderrCapture() : file_(std::tmpfile()) {
  std::fflush(stderr);
  saved_ = file_ ? dup(STDERR_FILENO) : -1;
  if (saved_ >= 0)
    dup2(fileno(file_), STDERR_FILENO);
}

StderrCapture::~StderrCapture() {
  Restore();
  if (file_)
    std::fclose(file_);
}

std::string StderrCapture::Text() {
  Restore();
  std::string text;
  if (!file_)
    return text;
  std::rewind(file_);
  char line[512];
  while (std::fgets(line, sizeof line, file_)) {
    std::string part(line);
    while (!part.empty() && (part.back() == '\n' || part.back() == '\r'))
      part.pop_back();
    if (!part.empty())
      text += (text.empty() ? "" : "; ") + part;
  }
  return text;
}

void StderrCapture::Restore() {
  if (saved_ < 0)
    return;
  // Flushed while descriptor 2 still leads to the file, or buffered text would come out on the
  // real stderr.
  std::fflush(stderr);
  dup2(saved_, STDERR_FILENO);
  close(saved_);
  saved_ = -1;
}
