#include "SessionLoop.h"

#include <fcntl.h>
#include <linux/fuse.h>  // fuse_in_header, fuse_read_in: the device's request layout
#include <poll.h>
#include <signal.h>
#include <time.h>

#include <cerrno>
#include <condition_variable>
#include <cstdlib>
#include <deque>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

namespace {

// Spans the gap between two requests of one walker (its own system calls
// in between, a wake-up of a vCPU); idle, the thread sleeps after it.
constexpr int64_t kPollNanoseconds = 200 * 1000;

int64_t Now() {
  struct timespec now;
  clock_gettime(CLOCK_MONOTONIC, &now);
  return int64_t(now.tv_sec) * 1000000000 + now.tv_nsec;
}

// Worker threads for the requests that copy file data.
class Readers {
 public:
  Readers(struct fuse_session *session, unsigned count) : session_(session) {
    try {
      for (unsigned i = 0; i < count; ++i)
        threads_.emplace_back([this] { Work(); });
    } catch (const std::system_error &) {
      // Fewer workers, or none: the receiving thread serves what is left.
    }
  }

  ~Readers() {
    {
      std::lock_guard<std::mutex> hold(lock_);
      stop_ = true;
    }
    ready_.notify_all();
    for (std::thread &thread : threads_)
      thread.join();
    for (struct fuse_buf &buffer : queue_)
      std::free(buffer.mem);
    for (struct fuse_buf &buffer : spare_)
      std::free(buffer.mem);
  }

  bool Serving() const { return !threads_.empty(); }

  // Queues a received request; gives back a buffer for the next one (an
  // empty one lets libfuse allocate it at the session's size).
  struct fuse_buf Hand(const struct fuse_buf &request) {
    struct fuse_buf next {};
    {
      std::lock_guard<std::mutex> hold(lock_);
      queue_.push_back(request);
      if (!spare_.empty()) {
        next = spare_.back();
        spare_.pop_back();
      }
    }
    ready_.notify_one();
    return next;
  }

 private:
  void Work() {
    std::unique_lock<std::mutex> hold(lock_);
    for (;;) {
      ready_.wait(hold, [this] { return stop_ || !queue_.empty(); });
      if (stop_)
        return;
      struct fuse_buf request = queue_.front();
      queue_.pop_front();
      hold.unlock();
      fuse_session_process_buf(session_, &request);
      hold.lock();
      spare_.push_back(request);
    }
  }

  struct fuse_session *session_;
  std::mutex lock_;
  std::condition_variable ready_;
  std::deque<struct fuse_buf> queue_;
  std::vector<struct fuse_buf> spare_;
  bool stop_ = false;
  std::vector<std::thread> threads_;
};

// A read of more than a few pages: one the receiving thread would be held
// up by. A short one (the page a reader stopped at) is quicker answered
// than handed over.
bool IsLongRead(const struct fuse_buf &request, int size) {
  constexpr uint32_t kShort = 64u << 10;
  if (size < static_cast<int>(sizeof(struct fuse_in_header) + sizeof(struct fuse_read_in)))
    return false;
  const auto *header = static_cast<const struct fuse_in_header *>(request.mem);
  const auto *read = reinterpret_cast<const struct fuse_read_in *>(header + 1);
  return header->opcode == FUSE_READ && read->size > kShort;
}

}  // namespace

int ServeSession(struct fuse_session *session, unsigned readers) {
  const int fd = fuse_session_fd(session);
  const int flags = fcntl(fd, F_GETFL);
  if (flags < 0 || fcntl(fd, F_SETFL, flags | O_NONBLOCK) < 0)
    return -errno;
  // The ending signals reach this thread only, and only inside ppoll:
  // every thread started from here on inherits them blocked.
  sigset_t ending, before;
  sigemptyset(&ending);
  sigaddset(&ending, SIGTERM);
  sigaddset(&ending, SIGINT);
  sigaddset(&ending, SIGHUP);
  pthread_sigmask(SIG_BLOCK, &ending, &before);
  int status = 0;
  {
    Readers pool(session, readers);
    struct fuse_buf request {};
    int64_t last = Now();
    struct pollfd device = {fd, POLLIN, 0};
    const struct timespec noWait = {0, 0};
    for (unsigned turn = 1; !fuse_session_exited(session); ++turn) {
      // A busy walk may leave no moment to sleep for long: now and then a
      // glance that lets a pending ending signal in.
      if (turn % 64 == 0)
        ppoll(&device, 1, &noWait, &before);
      const int got = fuse_session_receive_buf(session, &request);
      if (got > 0) {
        if (pool.Serving() && IsLongRead(request, got))
          request = pool.Hand(request);
        else
          fuse_session_process_buf(session, &request);
        last = Now();
        continue;
      }
      if (got == 0)
        break;  // unmounted
      if (got == -EINTR)
        continue;
      if (got != -EAGAIN) {
        status = got;
        break;
      }
      if (Now() - last < kPollNanoseconds)
        continue;
      ppoll(&device, 1, nullptr, &before);
    }
    std::free(request.mem);
  }
  pthread_sigmask(SIG_SETMASK, &before, nullptr);
  fcntl(fd, F_SETFL, flags);
  return status;
}
