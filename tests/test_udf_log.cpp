// The diagnostic log: the entry a foreign image makes the UDF adapter
// write, the line format and length, rotation past 8192 bytes, and the
// limit on the log path's length.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <regex>
#include <string>

#ifdef _WIN32
#include <windows.h>
#endif

#include "exports/iso/IsoAdapter.h"
#include "exports/udf/UdfAdapter.h"
#include "exports/Handles.h"
#include "platform/Platform.h"
#include "support/DiagnosticLog.h"
#include "support/TestPaths.h"

namespace fs = std::filesystem;

namespace {

#ifdef _WIN32
// Redirects the process's temporary directory to a scratch folder, provokes log writes through
// UdfAdapter or WriteLog, and compares the bytes that reach the disk. The fixture switches the
// environment variable first and derives both log paths from it afterwards; TearDown puts the old
// value back. That variable is shared by the whole process, so these tests must not run beside
// others in the same process that use the temporary directory.
const char kNewline[] = "\r\n";
const char kSeparator = '\\';
#else
const char kNewline[] = "\n";
const char kSeparator = '/';
#endif

void SetTempDir(const std::string &dir) {
#ifdef _WIN32
  ::SetEnvironmentVariableA("TMP", dir.c_str());
#else
  ::setenv("TMPDIR", dir.c_str(), 1);
#endif
}

// Yields an empty string when the path holds no separator; the zeroed buffer also reads as empty
// if nothing is written to it.
std::string ModuleName() {
  char path[260] = {};
  NPlatform::GetOwnModuleFileName(path, sizeof path);
  const char *last = std::strrchr(path, kSeparator);
  return last ? last + 1 : "";
}

// A file that can't be opened reads as an empty string, so a missing log and an empty one look
// alike here. Binary mode keeps "\r\n" intact for the comparisons.
std::string ReadAll(const std::string &path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

class Log : public ::testing::Test {
 protected:
  void SetUp() override {
#ifdef _WIN32
    char old[1024] = {};
    hadTemp = ::GetEnvironmentVariableA("TMP", old, sizeof old) > 0;
#else
    const char *old = std::getenv("TMPDIR");
    hadTemp = old != nullptr;
#endif
    // The value is copied into a string before SetTempDir runs, because setenv may invalidate the
    // pointer getenv returned.
    if (hadTemp)
      oldTemp = old;
    dir = MakeTempDir("log");
    SetTempDir(dir);
    char temp[260] = {};
    NPlatform::GetTempPathA(sizeof temp, temp);
    // No separator is inserted, since the path from GetTempPathA already ends in one.
    current = std::string(temp) + ModuleName() + ".1.log";
    rotated = std::string(temp) + ModuleName() + ".2.log";
  }
  void TearDown() override {
    if (hadTemp) {
      SetTempDir(oldTemp);
    } else {
#ifdef _WIN32
      ::SetEnvironmentVariableA("TMP", nullptr);
#else
      ::unsetenv("TMPDIR");
#endif
    }
    // The error_code overload keeps a failed removal from throwing out of TearDown.
    std::error_code ignored;
    fs::remove_all(dir, ignored);
  }

  bool hadTemp = false;
  std::string oldTemp, dir, current, rotated;
};

TEST_F(Log, ForeignImageMakesGetRootDirWriteItsEntry) {
  ASSERT_FALSE(ModuleName().empty());
  UdfAdapter adapter;
  IsoAdapter other;
  dvd_image_t foreign = {nullptr, &other};
  NPlatform::SystemTime before;
  NPlatform::GetLocalTime(&before);
  // Set directly before the call under test, as calls in between could change it; the entry must
  // show it as 0000beef.
  NPlatform::SetLastError(0xBEEF);
  EXPECT_EQ(nullptr, adapter.GetRootDir(&foreign));
  const std::string text = ReadAll(current);
  const std::regex entry(
      std::string("^\\.\\\\Udf\\\\udfAdapter\\(183\\): (\\d{4})/\\d\\d/\\d\\d \\d\\d:\\d\\d:\\d\\d 0000beef") + kNewline +
      kNewline + "$");
  // regex_match has to consume the whole text, so a second entry or stray bytes would fail as
  // well.
  std::smatch m;
  ASSERT_TRUE(std::regex_match(text, m, entry)) << text;
  EXPECT_EQ(before.wYear, std::stoi(m[1].str()));

  // Only GetRootDir logs; the other checks fail quietly.
  EXPECT_EQ(nullptr, adapter.OpenDir(nullptr, "x"));
  char label[4] = {};
  adapter.GetVolume(&foreign, label, 4);
  EXPECT_EQ(text, ReadAll(current));
}

TEST_F(Log, LinesAreFormattedAndCutTo1023Characters) {
  EXPECT_EQ(1, WriteLog("%s(%d) %08x", "name", 7, 0xAB));
  EXPECT_EQ(1, WriteLog("%s", std::string(2000, 'a').c_str()));
  EXPECT_EQ("name(7) 000000ab" + std::string(kNewline) + std::string(1023, 'a') + kNewline, ReadAll(current));
}

TEST_F(Log, RotatesOnceTheFilePassesTheLimit) {
  const std::string line = "0123456789";
  const size_t lineBytes = line.size() + std::strlen(kNewline);
  // A file that the next line brings to exactly 8192 bytes.
  std::ofstream(current, std::ios::binary) << std::string(8192 - lineBytes, 'x');
  // Each unnamed stream closes at the end of its statement, so both files are complete before
  // WriteLog runs.
  std::ofstream(rotated, std::ios::binary) << "older generation";
  WriteLog("%s", line.c_str());
  EXPECT_EQ(8192u, fs::file_size(current));
  EXPECT_EQ("older generation", ReadAll(rotated));

  // The size is checked after the append: with "\n" a line takes 11 bytes, so the file grows from
  // 8192 to 8203 and is then moved, line included, over the older generation.
  WriteLog("%s", line.c_str());
  EXPECT_FALSE(fs::exists(current));
  const std::string full = ReadAll(rotated);
  EXPECT_EQ(8192u + lineBytes, full.size());
  EXPECT_EQ(line + kNewline, full.substr(full.size() - lineBytes));

  WriteLog("%s", "fresh");
  EXPECT_EQ("fresh" + std::string(kNewline), ReadAll(current));
}

// The temporary directory's path, the module's file name and 1 must stay
// below 250 characters.
TEST_F(Log, NothingIsWrittenWhenThePathWouldBeTooLong) {
  const size_t name = ModuleName().size();
  for (const size_t tempLength : {249 - name - 1, 250 - name - 1}) {
    // A folder whose path, with the separator GetTempPathA adds, has
    // tempLength characters.
    std::string folder = dir + kSeparator;
    folder += std::string(tempLength - 1 - folder.size(), 'd');
    ASSERT_EQ(tempLength - 1, folder.size());
    fs::create_directories(folder);
    SetTempDir(folder);
    char temp[260] = {};
    ASSERT_EQ(tempLength, NPlatform::GetTempPathA(sizeof temp, temp));
    const std::string log = std::string(temp) + ModuleName() + ".1.log";
    WriteLog("%s", "long");
    // With tempLength 249 - name - 1 the sum is 249 and the log appears; one character more makes
    // it 250 and nothing is written.
    EXPECT_EQ(tempLength + name + 1 < 250, fs::exists(log)) << tempLength;
  }
}

}  // namespace
