// Where tests find the images the mastering tools made and the source tree.
#pragma once

#include <string>

std::string TestImagePath(const std::string &name);
std::string SourcePath(const std::string &relative);
// A fresh empty folder for one test's files.
std::string MakeTempDir(const std::string &tag);
