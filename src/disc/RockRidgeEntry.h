// What Rock Ridge records add to an entry, and whether an image declares
// Rock Ridge at all.
#pragma once

#include <string>

#include "../Iso/RockRidge.h"
#include "../source/ImageSource.h"
#include "TableTree.h"

namespace disc {

using source::ImageSource;

struct RockRidgeDeclaration {
  bool declared = false;       // SP at the root, and ER or RRIP entries
  Byte skip = 0;               // SP's LEN_SKP
  std::string revision;        // "RRIP 1.12", ...
  FailReason failure = FailReason::None;  // the root's own field failed
  // What the root's "." record says of the root itself.
  NArchive::NIso::CRockRidgeFields root;
};

// From the "." record of the primary root directory at rootBlock.
RockRidgeDeclaration DeclaredRockRidge(const ImageSource &source, UInt32 rootBlock);

// Name, kind, mode, owner, links, device, link target and times; the tree
// keeps the text.
void ApplyRockRidge(const NArchive::NIso::CRockRidgeFields &fields, Entry &entry, TableTree &tree);

// A ZF file: served inflated; one that cannot be notes why in info.
void AttachZisofs(TableTree &tree, EntryId id, const NArchive::NIso::CRockRidgeFields &fields, TreeInfo &info);

}  // namespace disc
