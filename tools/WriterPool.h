// The writer threads of an extraction, and the tally of what became of each
// entry, which every thread adds to.
#pragma once

#include <atomic>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "Output.h"

// What became of the entries: failures said one line each, files that exist
// counted for one summary line, and the first failure that leaves the
// target unable to take more (full, over quota, read-only) stops the run.
class Outcomes {
 public:
  explicit Outcomes(bool quietExisting) : quietExisting_(quietExisting) {}
  // Thread-safe. shown is the entry's path in the image.
  void Record(const WriteStatus &status, const std::string &shown);
  void Fail(const std::string &message);
  bool Stopped() const { return stopped_; }
  // The summary line, if any; true when everything went well.
  bool Finish();

 private:
  const bool quietExisting_;
  std::atomic<bool> stopped_{false};
  std::atomic<unsigned> failures_{0};
  std::atomic<unsigned long long> existing_{0};
};

// Threads that run tasks which may hand out more tasks: the writers of an
// extraction, each task a directory or a slice of one. The task handed out
// last is taken first, so that the tree fills depth first and few
// directories stand open at once.
class WriterPool {
 public:
  // worker is the running thread's number, below threads.
  using Task = std::function<void(unsigned worker)>;

  explicit WriterPool(unsigned threads);
  WriterPool(const WriterPool &) = delete;
  WriterPool &operator=(const WriterPool &) = delete;
  ~WriterPool();

  unsigned Threads() const { return (unsigned)threads_.size(); }
  // From outside the tasks.
  void Submit(Task task);
  // From a task on worker: queued, or run here at once where many wait
  // already, which bounds what waiting tasks hold however wide the tree.
  void Submit(Task task, unsigned worker);
  // Waits until every task submitted, and every task those submit, has run;
  // meanwhile tick runs now and then on the waiting thread.
  void Wait(const std::function<void()> &tick);

 private:
  void Work(unsigned worker);

  std::mutex lock_;
  std::condition_variable hasWork_;
  std::condition_variable allDone_;
  std::vector<Task> stack_;
  size_t unfinished_ = 0;  // submitted and not yet run to the end
  bool stopping_ = false;
  std::vector<std::thread> threads_;
};
