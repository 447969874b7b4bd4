#include "WriterPool.h"

#include <algorithm>

#include "Terminal.h"

namespace {

// What a queued job costs beside its data, so that many empty files also
// fill the queue: each holds its directory open.
constexpr size_t kJobOverhead = 16 << 10;
constexpr size_t kBatchJobs = 64;
constexpr size_t kBatchBytes = 1 << 20;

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
  return failures_ == 0 && (quietExisting_ || existing == 0);
}

WriterPool::WriterPool(unsigned threads, size_t maxPendingBytes, bool force, Outcomes &outcomes)
    : maxPending_(maxPendingBytes), force_(force), outcomes_(outcomes) {
  for (unsigned i = 0; i < threads; i++)
    threads_.emplace_back(&WriterPool::Work, this);
}

WriterPool::~WriterPool() { Finish(); }

size_t WriterPool::Charge(const WriteJob &job) { return job.size + kJobOverhead; }

char *WriterPool::Reserve(size_t size) {
  Batch &b = gathering_;
  if (b.arena && b.arenaSize - b.arenaUsed < size)
    Flush();
  if (!b.arena) {
    b.arenaSize = std::max(kBatchBytes, size);
    b.arena.reset(new char[b.arenaSize]);
    b.arenaUsed = 0;
  }
  return b.arena.get() + b.arenaUsed;
}

void WriterPool::Submit(WriteJob job) {
  Batch &b = gathering_;
  if (job.data)
    b.arenaUsed += job.size;
  b.charge += Charge(job);
  b.jobs.push_back(std::move(job));
  if (threads_.empty() || b.jobs.size() >= kBatchJobs || b.arenaUsed >= kBatchBytes)
    Flush();
}

void WriterPool::Flush() {
  if (gathering_.jobs.empty())
    return;
  if (threads_.empty()) {
    WriteAll(gathering_, ownBuffer_);
    gathering_ = Batch();
    return;
  }
  gathering_.charge = std::max(gathering_.charge, gathering_.arenaSize);
  std::unique_lock<std::mutex> hold(lock_);
  // A batch larger than the bound still goes through, alone.
  hasRoom_.wait(hold, [&] { return pendingBytes_ == 0 || pendingBytes_ + gathering_.charge <= maxPending_; });
  pendingBytes_ += gathering_.charge;
  queue_.push_back(std::move(gathering_));
  hold.unlock();
  hasWork_.notify_one();
  gathering_ = Batch();
}

void WriterPool::WriteOne(WriteJob &job, std::vector<char> &buffer) {
  if (!job.data) {
    if (buffer.size() < job.size)
      buffer.resize(job.size);
    size_t got = 0;
    std::string why;
    while (got < job.size) {
      const int64_t n = job.tree->Read(*job.entry, got, buffer.data() + got, job.size - got, &why);
      if (n <= 0)
        break;
      got += (size_t)n;
    }
    if (got < job.size)
      outcomes_.Fail("read " + std::to_string(got) + " of the " + std::to_string(job.size) + " bytes of " +
                     Quoted(job.shown) + ": " + (why.empty() ? "the image ends or is damaged there" : why) +
                     "; written as far as it goes");
    job.data = buffer.data();
    job.size = got;
  }
  outcomes_.Record(job.dir->WriteWholeFile(job.name, job.data, job.size, force_, job.facts), job.shown);
}

void WriterPool::WriteAll(Batch &batch, std::vector<char> &buffer) {
  for (WriteJob &job : batch.jobs) {
    if (outcomes_.Stopped())
      break;
    WriteOne(job, buffer);
  }
  // Lets go of the directories before the batch counts as done.
  batch.jobs.clear();
}

void WriterPool::Work() {
  std::vector<char> buffer;
  for (;;) {
    std::unique_lock<std::mutex> hold(lock_);
    hasWork_.wait(hold, [&] { return stopping_ || !queue_.empty(); });
    if (queue_.empty())
      return;
    Batch batch = std::move(queue_.front());
    queue_.pop_front();
    hold.unlock();

    WriteAll(batch, buffer);

    hold.lock();
    pendingBytes_ -= batch.charge;
    hold.unlock();
    hasRoom_.notify_all();
  }
}

void WriterPool::Drain() {
  Flush();
  std::unique_lock<std::mutex> hold(lock_);
  hasRoom_.wait(hold, [&] { return pendingBytes_ == 0; });
}

void WriterPool::Finish() {
  Flush();
  {
    std::lock_guard<std::mutex> hold(lock_);
    stopping_ = true;
  }
  hasWork_.notify_all();
  for (std::thread &t : threads_)
    t.join();
  threads_.clear();
}
