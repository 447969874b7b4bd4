// Read-ahead done by the server: while a large file is read in order, the
// next stretch of it is stored into the kernel's page cache from threads
// of its own, so that the reader finds the pages there instead of making
// them itself, one request at a time. One page in every half-window is
// left out on purpose: the kernel asks for it when the reader gets there,
// and that request moves the window on.
#pragma once

#define FUSE_USE_VERSION 312
#include <fuse_lowlevel.h>

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <thread>
#include <vector>

#include "disc/DiscView.h"

class PushAhead {
 public:
  explicit PushAhead(const disc::Tree &tree) : tree_(tree) {}
  ~PushAhead() { Stop(); }

  // The session pages are pushed to; before its loop starts.
  void Attach(struct fuse_session *session) { session_ = session; }
  // Starts the pushing threads, with the calling thread's signal mask: from
  // the thread that serves the session, once it has set that mask. A
  // reader's first pages then wait for no thread to be made (the threads'
  // buffers take memory only once they push).
  void Start();
  // Ends the pushing and waits for its threads.
  void Stop();

  // A read the kernel asked for and got (bytes from offset).
  void Seen(const disc::Entry &file, uint64_t inode, uint64_t offset, uint64_t bytes);

 private:
  struct Stream {
    uint64_t inode = 0;
    uint64_t start = 0;     // the stretch read or pushed in order
    uint64_t pushedTo = 0;  // end of what is pushed or queued
    uint64_t readTo = 0;    // end of the last read the kernel asked for
    uint64_t used = 0;      // for replacing the least recent stream
  };
  struct Piece {
    const disc::Entry *file;
    uint64_t inode, offset, bytes;
  };

  Stream &StreamOf(uint64_t inode);
  void Queue(const disc::Entry &file, Stream &stream, uint64_t to);
  bool StillAhead(const Piece &piece);
  void Work();

  const disc::Tree &tree_;
  struct fuse_session *session_ = nullptr;
  std::mutex lock_;
  std::condition_variable ready_;
  std::vector<Stream> streams_;
  std::deque<Piece> queue_;
  uint64_t clock_ = 0;
  bool stop_ = false;
  std::vector<std::thread> threads_;
};
