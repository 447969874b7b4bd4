#include "WriterPool.h"

#include "Report.h"

namespace {

// What a queued job costs beside its data, so that many empty files also
// fill the queue: each holds its directory open.
constexpr size_t kJobOverhead = 16 << 10;

}  // namespace

void ReportWriteFailure(const std::string &shown, const WriteStatus &status) {
  ReportError((status.kind == WriteStatus::Exists ? "not replaced: " : "not extracted: ") + Quoted(shown) + ": " +
              status.why);
}

WriterPool::WriterPool(unsigned threads, size_t maxPendingBytes, bool force)
    : maxPending_(maxPendingBytes), force_(force) {
  for (unsigned i = 0; i < threads; i++)
    threads_.emplace_back(&WriterPool::Work, this);
}

WriterPool::~WriterPool() { Finish(); }

void WriterPool::Write(WriteJob &job) {
  const WriteStatus s = job.dir->WriteWholeFile(job.name, job.data.get(), job.size, force_, job.date);
  if (!s.ok()) {
    ReportWriteFailure(job.shown, s);
    failures_++;
  }
}

size_t WriterPool::Charge(const WriteJob &job) { return job.size + kJobOverhead; }

void WriterPool::Submit(WriteJob job) {
  if (threads_.empty()) {
    Write(job);
    return;
  }
  std::unique_lock<std::mutex> hold(lock_);
  // One job larger than the bound still goes through, alone.
  const size_t charge = Charge(job);
  hasRoom_.wait(hold, [&] { return pendingBytes_ == 0 || pendingBytes_ + charge <= maxPending_; });
  pendingBytes_ += charge;
  queue_.push_back(std::move(job));
  hold.unlock();
  hasWork_.notify_one();
}

void WriterPool::Work() {
  for (;;) {
    std::unique_lock<std::mutex> hold(lock_);
    hasWork_.wait(hold, [&] { return stopping_ || !queue_.empty(); });
    if (queue_.empty())
      return;
    WriteJob job = std::move(queue_.front());
    queue_.pop_front();
    hold.unlock();

    Write(job);
    const size_t charge = Charge(job);
    job = WriteJob();  // lets go of the directory before it counts as done

    hold.lock();
    pendingBytes_ -= charge;
    hold.unlock();
    hasRoom_.notify_all();
  }
}

void WriterPool::Drain() {
  std::unique_lock<std::mutex> hold(lock_);
  hasRoom_.wait(hold, [&] { return pendingBytes_ == 0; });
}

void WriterPool::Finish() {
  {
    std::lock_guard<std::mutex> hold(lock_);
    stopping_ = true;
  }
  hasWork_.notify_all();
  for (std::thread &t : threads_)
    t.join();
  threads_.clear();
}
