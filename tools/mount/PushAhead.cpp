#include "PushAhead.h"

#include <unistd.h>

#include <algorithm>
#include <memory>
#include <new>
#include <system_error>

namespace {

// Pushing starts with a reader's first request at a file's start, or once
// it has gone kStart through a file in order from elsewhere, then stays as
// far ahead of its requests as it has read, at least kFirstWindow and up
// to kWindow, in pieces of one request's size. The kernel fills the page
// cache of a mount one page at a time, slower than a reader empties it:
// the first stretch is pushed at once, from every thread, so that the
// reader does not catch up with the pushing while it is young. A reader
// that only looks at a file's head costs the pushing of kFirstWindow.
// Small files are left to the kernel's read-ahead.
constexpr uint64_t kStart = 1u << 20;
constexpr uint64_t kFirstWindow = 4u << 20;
constexpr uint64_t kWindow = 32u << 20;
constexpr uint64_t kPiece = 1u << 20;
constexpr uint64_t kSmallest = 8u << 20;
constexpr size_t kStreams = 8;
constexpr unsigned kThreads = 4;

uint64_t PageSize() {
  static const uint64_t size = [] {
    const long page = sysconf(_SC_PAGESIZE);
    return page > 0 ? uint64_t(page) : uint64_t(4096);
  }();
  return size;
}

}  // namespace

void PushAhead::Stop() {
  {
    std::lock_guard<std::mutex> hold(lock_);
    stop_ = true;
    queue_.clear();
  }
  ready_.notify_all();
  for (std::thread &thread : threads_)
    thread.join();
  threads_.clear();
}

PushAhead::Stream &PushAhead::StreamOf(uint64_t inode) {
  Stream *oldest = nullptr;
  for (Stream &stream : streams_) {
    if (stream.inode == inode)
      return stream;
    if (!oldest || stream.used < oldest->used)
      oldest = &stream;
  }
  if (streams_.size() < kStreams) {
    streams_.emplace_back();
    oldest = &streams_.back();
  }
  *oldest = Stream();
  oldest->inode = inode;
  return *oldest;
}

void PushAhead::Seen(const disc::Entry &file, uint64_t inode, uint64_t offset, uint64_t bytes) {
  if (file.size < kSmallest || !session_ || bytes == 0)
    return;
  const uint64_t end = offset + bytes;
  std::lock_guard<std::mutex> hold(lock_);
  if (stop_)
    return;
  // Before the first push is queued, so that the threads start on it as
  // soon as it is.
  Start();
  Stream &stream = StreamOf(inode);
  stream.used = ++clock_;
  // Parallel workers may see one reader's requests a little out of order.
  const bool inOrder = offset + 2 * kPiece >= stream.start && offset <= stream.pushedTo + 2 * kPiece;
  if (!inOrder) {
    // Somewhere else in the file: a new stretch, pushed once it goes on.
    stream.start = offset;
    stream.pushedTo = stream.readTo = end;
    return;
  }
  stream.start = std::min(stream.start, offset);
  stream.readTo = std::max(stream.readTo, end);
  // The kernel's own read-ahead asks next for about twice what it just
  // asked for, right behind it: pages pushed there would only wait for the
  // pages it has made and locked for that request.
  stream.pushedTo = std::max(stream.pushedTo, std::min(file.size, end + 2 * bytes));
  const uint64_t read = stream.readTo - stream.start;
  if (read < kStart && stream.start != 0)
    return;
  const uint64_t to = std::min(file.size, stream.readTo + std::min(kWindow, std::max(kFirstWindow, read)));
  if (to > stream.pushedTo)
    Queue(file, stream, to);
}

void PushAhead::Start() {
  if (started_)
    return;
  started_ = true;
  try {
    for (unsigned i = 0; i < kThreads; ++i)
      threads_.emplace_back([this] { Work(); });
  } catch (const std::system_error &) {
    // With fewer threads (or none) the kernel reads the rest itself.
  }
}

void PushAhead::Queue(const disc::Entry &file, Stream &stream, uint64_t to) {
  if (threads_.empty())
    return;
  const uint64_t page = PageSize();
  uint64_t at = stream.pushedTo;
  // The page that moves the window on, halfway through what is queued now.
  const uint64_t mark = (at + (to - at) / 2) / kPiece * kPiece;
  while (at < to) {
    const uint64_t next = std::min(to, (at / kPiece + 1) * kPiece);
    Piece piece{&file, stream.inode, at, next - at};
    if (at == mark && at > stream.readTo && piece.bytes > page) {
      piece.offset += page;
      piece.bytes -= page;
    }
    queue_.push_back(piece);
    at = next;
  }
  stream.pushedTo = to;
  ready_.notify_all();
}

bool PushAhead::StillAhead(const Piece &piece) {
  for (const Stream &stream : streams_)
    if (stream.inode == piece.inode)
      return piece.offset + piece.bytes > stream.readTo;
  return false;  // the stream was replaced by another
}

void PushAhead::Work() {
  std::unique_ptr<char[]> buffer(new (std::nothrow) char[kPiece]);
  if (!buffer)
    return;
  std::unique_lock<std::mutex> hold(lock_);
  for (;;) {
    ready_.wait(hold, [this] { return stop_ || !queue_.empty(); });
    if (stop_)
      return;
    const Piece piece = queue_.front();
    queue_.pop_front();
    if (!StillAhead(piece))
      continue;
    hold.unlock();
    const int64_t got = tree_.Read(*piece.file, piece.offset, buffer.get(), size_t(piece.bytes));
    // Only whole pieces: the part of a piece cut by the image's end is
    // left to the kernel's own request, which fails.
    if (got == int64_t(piece.bytes)) {
      struct fuse_bufvec data = FUSE_BUFVEC_INIT(size_t(got));
      data.buf[0].mem = buffer.get();
      // A refusal (the inode left the kernel's cache, the mount is going)
      // leaves the pages to the kernel's own requests.
      fuse_lowlevel_notify_store(session_, piece.inode, off_t(piece.offset), &data, fuse_buf_copy_flags(0));
    }
    hold.lock();
  }
}
