// A map from 32-bit keys to 32-bit values: a PATRICIA trie with two slots
// per node, in one growable array. It only grows; nodes never move or go
// away, so child links are plain indices.
#pragma once

#include "../common/ResultCodes.h"
#include "../common/Vectors.h"

namespace NArchive {
namespace NUdf {

class CMap32 {
 public:
  struct CNode {
    UInt32 Key;  // carries the node's prefix bits
    UInt32 Keys[2];  // child node index, or the key of a leaf slot
    UInt32 Values[2];
    UInt16 Len;  // prefix bits covered above the branch bit; 32 in a lone first node
    Byte IsLeaf[2];
  };

  CRecordVector<CNode> Nodes;

  // value is 0xFFFFFFFF on an empty map; a search that ends at a leaf with
  // another key still delivers that leaf's value.
  bool Find(UInt32 key, UInt32 &value) const;
  // True when the key was there (its value replaced), false when inserted.
  bool Set(UInt32 key, UInt32 value);
  // Find, and Set where the key is missing, in one search: true (found
  // given its value, the map unchanged) when the key was there.
  bool FindOrSet(UInt32 key, UInt32 value, UInt32 &found);

 private:
  bool Insert(UInt32 key, UInt32 value, bool replace, UInt32 &found);
};

}  // namespace NUdf
}  // namespace NArchive
