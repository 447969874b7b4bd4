// The FUSE low-level operations over one tree of an open disc: lookups by
// inode (no paths resolved per call), directory listings with attributes
// (readdirplus), and positional reads straight from the view, unlocked.
#pragma once

#define FUSE_USE_VERSION 312
#include <fuse_lowlevel.h>

#include "InodeTable.h"
#include "disc/DiscView.h"

// The largest read the kernel is offered, and the read-ahead asked for.
constexpr unsigned kMaxRead = 1u << 20;

struct ImageFs {
  ImageFs(const disc::Disc &disc, const disc::Tree &tree, InodeTable::Owner owner);

  const disc::Disc &disc;
  InodeTable inodes;
};

// The operations; fuse_session_new's userdata is the ImageFs.
const struct fuse_lowlevel_ops &ImageFsOperations();
