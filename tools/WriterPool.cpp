/*
 * Runs tasks on a fixed set of threads that share one mutex-guarded stack, and tallies what became
 * of each entry in atomics. Submitting pushes a task and raises the unfinished count; a worker
 * pops the newest, runs it unlocked, then lowers the count. Wait returns once that count is zero,
 * and destruction drains the stack before joining.
 */
#include "WriterPool.h"

#include <algorithm>

#include "System.h"
#include "Terminal.h"

namespace {

constexpr std::chrono::milliseconds kTickEvery{100};
constexpr size_t kMaxWaiting = 4096;

}  // namespace

void Outcomes::Record(const WriteStatus &status, const std::string &shown) {
  switch (status.kind) {
    case WriteStatus::Ok:
      return;
    case WriteStatus::Exists:
      existing_++;
      return;
    case WriteStatus::Fatal:
      // One message for the run: everything after fails the same way.
      if (!stopped_.exchange(true))
        Fail("stopped at " + Quoted(shown) + ": " + status.why);
      return;
    case WriteStatus::DirectoryInTheWay:
    case WriteStatus::Failed:
      break;
  }
  // Once the run has stopped, later failures are neither printed nor counted; the fatal one
  // already makes Finish return false.
  if (!stopped_)
    Fail("not extracted: " + Quoted(shown) + ": " + status.why);
}

void Outcomes::Fail(const std::string &message) {
  ReportError(message);
  failures_++;
}

bool Outcomes::Finish() {
  const unsigned long long existing = existing_;
  if (existing && !quietExisting_) {
    ReportError(std::to_string(existing) + (existing == 1 ? " file exists" : " files exist") +
                " already and " + (existing == 1 ? "was" : "were") +
                " kept (--force replaces them, --skip-existing keeps them without this message)");
  }
  // Kept files alone make the result false unless they were asked to be quiet: 3 existing and 0
  // failures gives false.
  return failures_ == 0 && (quietExisting_ || existing == 0);
}

WriterPool::WriterPool(unsigned threads) {
  for (unsigned i = 0; i < std::max(1u, threads); i++)
    threads_.emplace_back(&WriterPool::Work, this, i);
}

WriterPool::~WriterPool() {
  {
    // Set under the lock, so a worker between testing its condition and sleeping cannot miss the
    // wakeup.
    std::lock_guard<std::mutex> hold(lock_);
    stopping_ = true;
  }
  hasWork_.notify_all();
  for (std::thread &t : threads_)
    t.join();
}

void WriterPool::Submit(Task task) {
  {
    std::lock_guard<std::mutex> hold(lock_);
    stack_.push_back(std::move(task));
    unfinished_++;
  }
  hasWork_.notify_one();
}

void WriterPool::Submit(Task task, unsigned worker) {
  {
    std::lock_guard<std::mutex> hold(lock_);
    if (stack_.size() < kMaxWaiting) {
      stack_.push_back(std::move(task));
      unfinished_++;
      // A moved-from std::function has an unspecified state, so null explicitly marks the task as
      // queued.
      task = nullptr;
    }
  }
  // Runs unlocked, since the task may submit more. It needs no count of its own: the calling task
  // is still unfinished, which holds Wait back.
  if (task)
    task(worker);
  else
    hasWork_.notify_one();
}

void WriterPool::Work(unsigned worker) {
  LeaveInterruptsToOthers();
  KeepOwnDescriptors();
  std::unique_lock<std::mutex> hold(lock_);
  for (;;) {
    hasWork_.wait(hold, [&] { return stopping_ || !stack_.empty(); });
    // Waking to an empty stack means stopping, so queued tasks still run first.
    if (stack_.empty())
      return;
    Task task = std::move(stack_.back());
    stack_.pop_back();
    hold.unlock();
    task(worker);
    task = nullptr;  // lets go of what the task held before it counts as done
    hold.lock();
    if (--unfinished_ == 0)
      allDone_.notify_all();
  }
}

void WriterPool::Wait(const std::function<void()> &tick) {
  std::unique_lock<std::mutex> hold(lock_);
  while (unfinished_ != 0) {
    allDone_.wait_for(hold, kTickEvery);
    // Unlocked, so that a slow tick does not hold up the workers.
    hold.unlock();
    tick();
    hold.lock();
  }
}
