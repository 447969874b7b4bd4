// The adapter's index over file set 0 of logical volume 0: one node per
// reference, in reference order, so that a reference index names exactly
// one path even where a directory is reachable through two. Adapter code:
// the reader knows nothing of it.
#pragma once

#include "../../common/Strings.h"
#include "../../common/ResultCodes.h"
#include "../../common/Vectors.h"

namespace NArchive {
namespace NUdf {

class CVolumeReader;
struct CItem;

struct CIndexNode {
  Byte FileType;  // of the entry's item; 4 is a directory
  Int32 FileIndex;
  UInt64 Position;  // the entry's read position, shared by its handles
  UInt32 FirstChild;  // the children's reference indices in NodeChildren
  UInt32 NumChildren;
  UInt64 PathHash;  // of the full path, so that a path is found without building it
};

class CAdapterIndex {
 public:
  // Built once, on first use; false only when memory ran out, leaving the
  // index empty.
  bool Build(const CVolumeReader &reader);

  CIndexNode *GetNode(Int32 refIndex);
  // The item of a node's file; null for an index outside the nodes.
  const CItem *GetItemOfNode(Int32 refIndex) const;
  const CIndexNode *GetChildNode(Int32 dirRef, UInt32 k) const;
  // The node whose path is the directory's path, a backslash and name; the
  // reference index of the node, or -1.
  Int32 FindChildNode(Int32 dirRef, const UString &name) const;

 private:
  const CVolumeReader *_reader = nullptr;
  bool _built = false;
  CRecordVector<CIndexNode> _nodes;  // by reference index
  CRecordVector<UInt32> _nodeChildren;
  // Open addressing on PathHash: the hash's high half, then the reference
  // index + 1; 0 is an empty slot.
  CRecordVector<UInt64> _nodesByPath;

  bool IsRootRef(Int32 refIndex) const;
  bool SamePath(Int32 a, Int32 b) const;
  bool PathIs(Int32 refIndex, Int32 dirRef, const UString &name) const;
  void BuildNodes();
  void BuildPathTable();
};

}  // namespace NUdf
}  // namespace NArchive
