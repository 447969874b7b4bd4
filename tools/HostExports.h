// The twenty exports' own answers, shared by the --as-host back end and the
// benchmarks, which measure the exports alone: which tree they serve, one
// child of a directory handle, the name a child is found by, a file by
// path, and a depth-first walk.
#pragma once

#include <functional>
#include <string>

#include "disc/DiscView.h"
#include "dvd_image.h"

namespace host {

// UDF answers the volume descriptor call leaving the record untouched,
// ISO 9660 zeroes and fills it; a Joliet label is converted and trimmed
// where a primary one is the identifier's 32 bytes copied unchanged.
disc::TreeKind TreeKindOf(dvd_image_t *image);

struct Child {
  std::string name;  // as listed, in the ANSI code page
  bool isDir = false;
  bool hidden = false;
};
// False when GetChild refuses the index.
bool ReadChild(const dvd_dir_t *dir, int index, Child &out);

// The name under which the exports find a listed child: UDF files an entry
// whose name is empty or blank under "[]".
std::string LookupName(disc::TreeKind kind, const std::string &listed);

// The file at a '/'-separated path below the root, or null.
dvd_file_t *OpenFileByPath(dvd_image_t *image, disc::TreeKind kind, const std::string &path);

// Visits every entry below dir depth first, before descending into it,
// with its parent's path joined by '/' after prefix (joined only for
// directories, so that a visitor needing none costs nothing). Returns the
// number of entries, or -1 when a listed directory does not open.
using Visitor = std::function<void(dvd_dir_t *parent, const Child &child, const std::string &parentPath)>;
long Walk(disc::TreeKind kind, dvd_dir_t *dir, const std::string &prefix, const Visitor &visit);

}  // namespace host
