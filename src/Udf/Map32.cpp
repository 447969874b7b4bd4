/*
 * Looks up and inserts keys by walking from node 0 towards the lower bits, with pos counting the
 * key bits still unread. A node first compares its Len prefix bits, then the next bit picks a
 * slot, which is either a leaf or a child index. Set and FindOrSet differ only in whether a key
 * already present gets its value replaced. A lone first key sits in a node of Len 32, handled
 * before the walk.
 */
#include "Map32.h"

#include "../platform/Builtins.h"

namespace NArchive {
namespace NUdf {

namespace {

const unsigned kNumBits = 32;

UInt32 GetSubBits(UInt32 value, unsigned pos, unsigned num) {
  // A root with Len 0 leaves pos at 32, and shifting a 32-bit value by 32 is undefined.
  if (pos == kNumBits)
    return 0;
  value >>= pos;
  if (num < kNumBits)
    value &= ((UInt32)1 << num) - 1;
  return value;
}

unsigned GetBit(UInt32 value, unsigned pos) { return (value >> pos) & 1; }

}  // namespace

bool CMap32::Find(UInt32 key, UInt32 &value) const {
  value = 0xFFFFFFFF;
  if (Nodes.IsEmpty())
    return false;
  if (Nodes.Size() == 1 && Nodes[0].Len == kNumBits) {
    value = Nodes[0].Values[0];
    return key == Nodes[0].Key;
  }
  unsigned cur = 0;
  unsigned pos = kNumBits;
  for (;;) {
    const CNode &n = Nodes[cur];
    pos -= n.Len;
    if (GetSubBits(key, pos, n.Len) != GetSubBits(n.Key, pos, n.Len))
      return false;
    pos--;
    const unsigned b = GetBit(key, pos);
    if (n.IsLeaf[b]) {
      value = n.Values[b];
      return key == n.Keys[b];
    }
    cur = n.Keys[b];
  }
}

bool CMap32::Set(UInt32 key, UInt32 value) {
  UInt32 found;
  return Insert(key, value, true, found);
}

bool CMap32::FindOrSet(UInt32 key, UInt32 value, UInt32 &found) { return Insert(key, value, false, found); }

bool CMap32::Insert(UInt32 key, UInt32 value, bool replace, UInt32 &found) {
  if (Nodes.IsEmpty()) {
    CNode n;
    n.Key = n.Keys[0] = n.Keys[1] = key;
    n.Values[0] = n.Values[1] = value;
    n.Len = kNumBits;
    n.IsLeaf[0] = n.IsLeaf[1] = 1;
    Nodes.Add(n);
    return false;
  }
  if (Nodes.Size() == 1 && Nodes[0].Len == kNumBits) {
    CNode &n = Nodes[0];
    if (key == n.Key) {
      found = n.Values[0];
      if (replace)
        n.Values[0] = n.Values[1] = value;
      return true;
    }
    // The highest differing bit becomes the branch: keys 8 and 12 differ in bit 2, so Len becomes
    // 29 and 12 takes slot 1, while slot 0 still holds 8.
    const unsigned i = NPlatform::HighestBit32(key ^ n.Key);
    n.Len = (UInt16)(kNumBits - 1 - i);
    const unsigned b = GetBit(key, i);
    n.Values[b] = value;
    n.Keys[b] = key;
    return false;
  }
  unsigned cur = 0;
  unsigned pos = kNumBits;
  for (;;) {
    CNode &n = Nodes[cur];
    pos -= n.Len;
    if (GetSubBits(key, pos, n.Len) != GetSubBits(n.Key, pos, n.Len)) {
      // Split the node at the highest differing bit of its prefix: the copy
      // keeps the lower prefix bits and the old slots.
      unsigned i = n.Len - 1;
      while (GetBit(key, pos + i) == GetBit(n.Key, pos + i))
        i--;
      // Copied before Add, which may reallocate the array and leave n dangling; for the same
      // reason upper is fetched again by index.
      CNode lower = n;
      lower.Len = (UInt16)i;
      const UInt32 lowerIndex = Nodes.Add(lower);
      CNode &upper = Nodes[cur];
      // The branch bit belongs to neither prefix: a Len of 29 split at i = 0 leaves 28 here and 0
      // in the lower node.
      upper.Len = (UInt16)(upper.Len - i - 1);
      const unsigned b = GetBit(key, pos + i);
      upper.IsLeaf[b] = 1;
      upper.Keys[b] = key;
      upper.Values[b] = value;
      upper.IsLeaf[1 - b] = 0;
      upper.Keys[1 - b] = lowerIndex;
      return false;
    }
    pos--;
    const unsigned b = GetBit(key, pos);
    if (!n.IsLeaf[b]) {
      cur = n.Keys[b];
      continue;
    }
    if (key == n.Keys[b]) {
      found = n.Values[b];
      if (replace)
        n.Values[b] = value;
      return true;
    }
    // A new node below the leaf: both keys agree on every bit from pos up.
    const UInt32 oldKey = n.Keys[b];
    const UInt32 oldValue = n.Values[b];
    const unsigned j = NPlatform::HighestBit32(key ^ oldKey);
    CNode fork;
    fork.Key = oldKey;
    // The prefix spans the bits between the one just branched on and j: adding 13 to a trie of 8
    // and 12 meets leaf 12 with pos 2 and j 0, so Len is 1.
    fork.Len = (UInt16)(pos - j - 1);
    const unsigned kb = GetBit(key, j);
    fork.IsLeaf[0] = fork.IsLeaf[1] = 1;
    fork.Keys[kb] = key;
    fork.Values[kb] = value;
    fork.Keys[1 - kb] = oldKey;
    fork.Values[1 - kb] = oldValue;
    const UInt32 forkIndex = Nodes.Add(fork);
    CNode &parent = Nodes[cur];
    parent.IsLeaf[b] = 0;
    parent.Keys[b] = forkIndex;
    return false;
  }
}

}  // namespace NUdf
}  // namespace NArchive
