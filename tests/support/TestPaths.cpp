/*
 * Joins names to the two directories that the build passes as macros, and makes temporary folders
 * with a random number in their name to keep runs apart.
 */
#include "TestPaths.h"

#include <cstdlib>
#include <filesystem>
#include <random>

std::string TestImagePath(const std::string &name) { return std::string(DVD_TEST_IMAGE_DIR) + "/" + name; }

std::string SourcePath(const std::string &relative) { return std::string(DVD_SOURCE_DIR) + "/" + relative; }

std::string MakeTempDir(const std::string &tag) {
  namespace fs = std::filesystem;
  std::random_device rd;
  const fs::path dir = fs::temp_directory_path() / ("dvd_image_test_" + tag + "_" + std::to_string(rd()));
  fs::remove_all(dir);
  fs::create_directories(dir);
  return dir.string();
}
