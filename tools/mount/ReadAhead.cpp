#include "ReadAhead.h"

#include <fstream>
#include <sstream>

namespace {

// mountinfo writes space, tab, newline and backslash as \ooo.
std::string Unescaped(const std::string &field) {
  std::string out;
  for (size_t i = 0; i < field.size(); ++i) {
    if (field[i] == '\\' && i + 3 < field.size()) {
      const int value = (field[i + 1] - '0') * 64 + (field[i + 2] - '0') * 8 + (field[i + 3] - '0');
      out += static_cast<char>(value);
      i += 3;
    } else {
      out += field[i];
    }
  }
  return out;
}

}  // namespace

bool RaiseReadAhead(const std::string &mountPoint, unsigned bytes) {
  std::ifstream mounts("/proc/self/mountinfo");
  std::string line, device;
  // The last line for the mount point is the mount on top.
  while (std::getline(mounts, line)) {
    std::istringstream fields(line);
    std::string id, parent, number, root, point;
    if (fields >> id >> parent >> number >> root >> point && Unescaped(point) == mountPoint)
      device = number;
  }
  if (device.empty())
    return false;
  std::ofstream setting("/sys/class/bdi/" + device + "/read_ahead_kb");
  setting << bytes / 1024 << '\n';
  setting.flush();
  return static_cast<bool>(setting);
}
