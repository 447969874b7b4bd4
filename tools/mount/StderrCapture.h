// libfuse and fusermount3 say what they refuse on stderr; captured, it
// joins the one line the mount command writes.
#pragma once

#include <cstdio>
#include <string>

class StderrCapture {
 public:
  StderrCapture();
  ~StderrCapture();
  // What was written (stderr is then restored), its lines joined by "; ".
  std::string Text();

 private:
  void Restore();
  FILE *file_;
  int saved_ = -1;
};
