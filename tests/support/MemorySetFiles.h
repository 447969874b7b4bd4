// The files of an image set as the tests and fuzz targets give them: the
// control file's bytes, and every other name found with one size.
#pragma once

#include <memory>
#include <string>

#include "source/SetFiles.h"

namespace container_test {

class MemorySetFiles : public source::SetFiles {
 public:
  // name: the control file's; every file it names has dataSize bytes, and
  // those in missing do not exist.
  MemorySetFiles(std::string name, uint64_t controlSize, uint64_t dataSize, std::string missing = "")
      : _name(std::move(name)), _controlSize(controlSize), _dataSize(dataSize), _missing(std::move(missing)) {}
  // Every file holds zeros; a .wav file a WAVE header before them.
  std::shared_ptr<source::ImageSource> Open(const std::string &path) const override;
  std::string Stem() const override {
    const size_t dot = _name.find_last_of('.');
    return dot == std::string::npos ? _name : _name.substr(0, dot);
  }

 protected:
  bool Find(const std::string &written, bool, std::string *path, uint64_t *size) const override {
    if (written == _missing)
      return false;
    *path = written;
    *size = _dataSize;
    return true;
  }
  void Self(std::string *path, uint64_t *size) const override {
    *path = _name;
    *size = _controlSize;
  }

 private:
  std::string _name;
  uint64_t _controlSize, _dataSize;
  std::string _missing;
};

}  // namespace container_test
