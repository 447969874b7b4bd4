// What peers and the mastering tools' sources say an image holds, to set
// beside the disc view: bsdtar's extraction of the image, and the .list
// files the image scripts write of their source trees.
#pragma once

#include <map>
#include <set>
#include <string>
#include <vector>

#include "disc/DiscView.h"

namespace disc_test {

// Whether bsdtar runs here (not under Wine, for one).
bool BsdtarRuns();
// bsdtar -xpf image -C dir; false when it fails.
bool ExtractWithBsdtar(const std::string &image, const std::string &dir);

// Every difference between the tree and a folder it was extracted or made
// from: names, kinds, sizes, link targets, permission bits and bytes. Empty
// when they agree. The link targets of targetsToSkip are not compared.
std::vector<std::string> CompareWithFolder(const disc::Tree &tree, const std::string &dir,
                                           const std::set<std::string> &targetsToSkip = {});

// One line of a .list: path, kind (d f l p c b s), mode, mtime, target, size.
struct Listed {
  char kind = 'f';
  unsigned mode = 0;
  long long mtime = 0;
  std::string target;
  unsigned long long size = 0;
};
std::map<std::string, Listed> ReadList(const std::string &path);
// The same for the tree, by path.
std::map<std::string, Listed> ListTree(const disc::Tree &tree);

}  // namespace disc_test
