// The FUSE low-level operations over one tree of an open disc: lookups by
// inode (no paths resolved per call), directory listings with attributes
// (readdirplus), and positional reads straight from the view, unlocked.
#pragma once

#define FUSE_USE_VERSION 312
#include <fuse_lowlevel.h>

#include <atomic>
#include <memory>
#include <thread>

#include "InodeTable.h"
#include "PushAhead.h"
#include "disc/DiscView.h"

// The largest read the kernel is offered, and the read-ahead asked for.
constexpr unsigned kMaxRead = 1u << 20;

class ImageFs {
 public:
  ImageFs(const disc::Disc &disc, const disc::Tree &tree, InodeTable::Owner owner);
  ~ImageFs();

  // The session that invalidations and pushed pages go to; before the
  // loop starts.
  void Attach(struct fuse_session *session) {
    session_ = session;
    ahead_.Attach(session);
  }
  // Waits for what was started for the session; before it is destroyed.
  void Detach();

  const disc::Disc &Disc() const { return disc_; }
  // Valid once Ready has returned: the table is made on a thread of its
  // own while the kernel sets the mount up, and init waits for it.
  const InodeTable &Inodes() const { return *inodes_; }
  void Ready();
  PushAhead &Ahead() const { return ahead_; }

  // Set by init from what the kernel offers.
  bool noOpenDir = false;
  bool noOpen = false;

  // Listings link only directories into the kernel's caches (an inode per
  // name costs the kernel more than the names themselves, and a bare walk
  // needs none) until a file is looked up by name: from then on whoever
  // walks also stats, so every listing carries every name's attributes and
  // the listings the kernel kept without them are dropped.
  bool ListsAttributes() const { return statsNames_.load(std::memory_order_relaxed); }
  void ListedBare(const disc::Entry &dir) const;
  void FileLookedUp() const;

 private:
  void DropBareListings() const;

  const disc::Disc &disc_;
  std::unique_ptr<InodeTable> inodes_;
  std::thread preparing_;
  mutable PushAhead ahead_;
  struct fuse_session *session_ = nullptr;
  mutable std::atomic<bool> statsNames_{false};
  mutable std::unique_ptr<std::atomic<bool>[]> bare_;  // by entry id: listed without attributes
  mutable std::thread dropper_;
};

// The operations; fuse_session_new's userdata is the ImageFs.
const struct fuse_lowlevel_ops &ImageFsOperations();
