// Building each format's tree for the view from its reader's model.
#pragma once

#include <memory>

#include "../source/ImageSource.h"
#include "TableTree.h"

namespace disc {

using source::ImageSource;

struct BuiltTree {
  TreeInfo info;
  std::unique_ptr<TableTree> tree;  // null when refused
  // What the reader read, kept until the image is closed as the exports
  // keep it: freeing a hundred thousand records is no part of a listing.
  std::shared_ptr<void> readerModel;
};

// memory: what the image's trees may take together; a tree that would
// pass it is refused. deleted: entries marked deleted are made too, with
// Entry::deleted set.
BuiltTree BuildUdfTree(const std::shared_ptr<const ImageSource> &source, TreeMemory &memory, bool deleted);

struct RockRidgeDeclaration;
// The Joliet tree the exports serve, the primary descriptor's plain tree,
// or that tree with its Rock Ridge entries (rr: what the root declares).
BuiltTree BuildIsoTree(const std::shared_ptr<const ImageSource> &source, TreeMemory &memory, TreeKind kind,
                       const RockRidgeDeclaration *rr = nullptr);

}  // namespace disc
