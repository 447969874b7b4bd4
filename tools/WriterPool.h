// Threads that create and write the small files of an extraction while the
// walking thread, the only one that calls the library, reads the next ones.
#pragma once

#include <atomic>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "OutputTree.h"

struct WriteJob {
  std::shared_ptr<OutDir> dir;
  std::string name;   // safe name inside dir
  std::string shown;  // the entry's path in the image, for messages
  std::unique_ptr<char[]> data;
  size_t size = 0;
  FILETIME date{0, 0};
};

class WriterPool {
 public:
  // threads 0 writes every job on the submitting thread.
  WriterPool(unsigned threads, size_t maxPendingBytes, bool force);
  WriterPool(const WriterPool &) = delete;
  WriterPool &operator=(const WriterPool &) = delete;
  ~WriterPool();

  // Waits while the queued data exceed the bound.
  void Submit(WriteJob job);
  // Waits until every job submitted so far is written and let go of.
  void Drain();
  // Writes what is queued and stops the threads.
  void Finish();
  unsigned Failures() const { return failures_; }

 private:
  void Work();
  void Write(WriteJob &job);
  static size_t Charge(const WriteJob &job);

  const size_t maxPending_;
  const bool force_;
  std::mutex lock_;
  std::condition_variable hasWork_;
  std::condition_variable hasRoom_;  // also signals a drained queue
  std::deque<WriteJob> queue_;
  size_t pendingBytes_ = 0;
  bool stopping_ = false;
  std::atomic<unsigned> failures_{0};
  std::vector<std::thread> threads_;
};

// Writes a failed job's message; shared with the thread that writes large
// files itself.
void ReportWriteFailure(const std::string &shown, const WriteStatus &status);
