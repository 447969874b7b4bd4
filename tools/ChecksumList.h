// The checksum lists install media carry (md5sum.txt, MD5SUMS, SHA256SUMS,
// sha256sum.txt, *.md5): which file each line names and the digest it
// gives, in the two forms md5sum and sha256sum read, GNU ("HEX  ./path")
// and BSD ("SHA256 (path) = HEX").
#pragma once

#include <string>
#include <string_view>
#include <vector>

enum class DigestKind { Md5, Sha256 };
const char *DigestName(DigestKind kind);  // "MD5", "SHA-256"
// Hex digits as the digests here write them, in lower case.
std::string LowerHex(std::string_view hex);

struct ListedDigest {
  DigestKind kind = DigestKind::Md5;
  std::string hex;   // lower case
  std::string path;  // from the tree's root, names joined by "/"
  unsigned line = 0;
};

struct ChecksumList {
  std::vector<ListedDigest> entries;
  // Lines that name a digest this tool does not compute (SHA-1, SHA-512)
  // or that are no checksum line at all, as "line N: why".
  std::vector<std::string> passedOver;
};

// Whether a file of this name is taken as a checksum list.
bool IsChecksumListName(std::string_view name);

// dir is the list's own directory from the root ("" for the root): the
// names in a list are relative to where it stands.
ChecksumList ParseChecksumList(std::string_view text, const std::string &dir);
