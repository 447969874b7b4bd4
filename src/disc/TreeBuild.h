// Building each format's tree for the view from its reader's model.
#pragma once

#include <memory>

#include "ImageSource.h"
#include "TableTree.h"

namespace disc {

struct BuiltTree {
  TreeInfo info;
  std::unique_ptr<TableTree> tree;  // null when refused
};

BuiltTree BuildUdfTree(const std::shared_ptr<const ImageSource> &source);

enum class IsoTreeChoice { Joliet, Primary };
// The ISO 9660 side: the Joliet tree the exports use, or the primary
// descriptor's tree, plain or with its Rock Ridge entries.
struct IsoBuilt {
  BuiltTree plain;     // Joliet or ISO 9660
  BuiltTree rockRidge; // only for Primary, when the image declares it
};
IsoBuilt BuildIsoTrees(const std::shared_ptr<const ImageSource> &source, IsoTreeChoice choice);

}  // namespace disc
