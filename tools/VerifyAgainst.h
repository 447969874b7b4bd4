// verify --against DIR: an image's tree beside a directory on the host,
// by names, kinds, sizes, bytes and link targets, and with meta by modes
// and modification times. Each difference is one line with its path.
#pragma once

#include <cstdint>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "System.h"
#include "disc/DiscView.h"

class HostComparison {
 public:
  HostComparison(std::string dir, bool meta) : dir_(std::move(dir)), meta_(meta) {}
  // Every entry below the directory, links not followed; false with why
  // when the directory itself cannot be read.
  bool ReadHost(std::string &why);
  // One entry of the image, path from the tree's top. For a file whose
  // kinds and sizes agree, a reader of the host file comes back for
  // CompareBytes; null when its bytes need no comparing.
  std::unique_ptr<std::ifstream> Compare(const disc::Entry &entry, const std::string &path);
  // The next piece of the image file against the host file's bytes; false
  // once they differ (said then).
  bool CompareBytes(std::ifstream &host, const std::string &path, const char *data, size_t size, uint64_t at);
  // Entries on the host that the image does not hold; call once the
  // image's have all been compared.
  void Finish();

  const std::vector<std::string> &Differences() const { return differences_; }

 private:
  std::string dir_;
  bool meta_;
  std::map<std::string, HostEntry> host_;  // by path from dir, names joined by "/"
  std::vector<char> buffer_;
  std::vector<std::string> differences_;
};
