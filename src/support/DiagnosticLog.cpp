#include "DiagnosticLog.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>

#include "../platform/Platform.h"

namespace {

const size_t kMessageSize = 1024;
const unsigned kPathBufferSize = 260;
const size_t kMaxDirAndName = 250;
const char kLogSuffix[] = ".1.log";
const long kRotateSize = 8192;

// The log file's path, or empty when it cannot be made.
std::string LogPath() {
  char module[kPathBufferSize] = {};
  if (NPlatform::GetOwnModuleFileName(module, kPathBufferSize) == 0)
    return std::string();
  const char *separator = std::strrchr(module, NPlatform::ModulePathSeparator());
  if (!separator)
    return std::string();
  const char *moduleName = separator + 1;
  char temp[kPathBufferSize] = {};
  const uint32_t tempLength = NPlatform::GetTempPathA(kPathBufferSize, temp);
  if (tempLength == 0 || tempLength >= kPathBufferSize)
    return std::string();
  if (tempLength + std::strlen(moduleName) + 1 >= kMaxDirAndName)
    return std::string();
  return std::string(temp) + moduleName + kLogSuffix;
}

// Appends the line and gives the file's size after it, 0 when the file
// does not open.
long AppendLine(const std::string &path, const char *message) {
  FILE *f = std::fopen(path.c_str(), NPlatform::AppendTextMode());
  if (!f)
    return 0;
  std::fseek(f, 0, SEEK_END);
  std::fprintf(f, "%s\n", message);
  const long size = std::ftell(f);
  std::fclose(f);
  return size;
}

// The line that takes the file past the limit goes with it into the older
// generation; the next line starts a new file.
void Rotate(const std::string &path) {
  std::string rotated = path;
  rotated[rotated.rfind('1')] = '2';
  NPlatform::DeleteFileA(rotated.c_str());
  NPlatform::MoveFileA(path.c_str(), rotated.c_str());
}

}  // namespace

int WriteLog(const char *format, ...) {
  char message[kMessageSize] = {};
  va_list args;
  va_start(args, format);
  std::vsnprintf(message, kMessageSize, format, args);
  va_end(args);
  const std::string path = LogPath();
  if (path.empty())
    return 1;
  if (AppendLine(path, message) > kRotateSize)
    Rotate(path);
  return 1;
}
