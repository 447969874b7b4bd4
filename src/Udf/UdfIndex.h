// The adapter's index over file set 0 of logical volume 0: one node per
// reference, in reference order, so that a reference index names exactly
// one path even where a directory is reachable through two.
#pragma once

#include "../common/MyTypes.h"

namespace NArchive {
namespace NUdf {

struct CIndexNode {
  Byte FileType;  // of the entry's item; 4 is a directory
  Int32 FileIndex;
  UInt64 Position;  // the entry's read position, shared by its handles
  UInt32 FirstChild;  // the children's reference indices in the reader's NodeChildren
  UInt32 NumChildren;
  UInt64 PathHash;  // of the full path, so that a path is found without building it
};

}  // namespace NUdf
}  // namespace NArchive
