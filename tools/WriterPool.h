// Threads that create and write the small files of an extraction while the
// walking thread reads the next ones, and the tally of what became of each
// entry, which every thread adds to.
#pragma once

#include <atomic>
#include <condition_variable>
#include <deque>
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

struct WriteJob {
  std::shared_ptr<OutDir> dir;
  std::string name;   // safe name inside dir
  std::string shown;  // the entry's path in the image, for messages
  const char *data = nullptr;  // space from WriterPool::Reserve
  size_t size = 0;
  // Where data is null: the writer reads size bytes of entry from tree.
  const disc::Tree *tree = nullptr;
  const disc::Entry *entry = nullptr;
  EntryFacts facts;
};

class WriterPool {
 public:
  // threads 0 writes every job on the submitting thread.
  WriterPool(unsigned threads, size_t maxPendingBytes, bool force, Outcomes &outcomes);
  WriterPool(const WriterPool &) = delete;
  WriterPool &operator=(const WriterPool &) = delete;
  ~WriterPool();

  // Space for the next job's data, valid until the job is written. Jobs
  // gather on the submitting thread with their data side by side, and go to
  // the writers in batches, so that a tree of small files costs few
  // allocations and wake-ups.
  char *Reserve(size_t size);
  // Waits while the queued data exceed the bound.
  void Submit(WriteJob job);
  // Hands the jobs gathered so far to the writers.
  void Flush();
  // Waits until every job submitted so far is written and let go of.
  void Drain();
  // Writes what is queued and stops the threads.
  void Finish();

 private:
  struct Batch {
    std::vector<WriteJob> jobs;
    std::unique_ptr<char[]> arena;
    size_t arenaSize = 0;
    size_t arenaUsed = 0;
    size_t charge = 0;  // what it counts against the bound
  };

  void Work();
  void WriteAll(Batch &batch, std::vector<char> &buffer);
  void WriteOne(WriteJob &job, std::vector<char> &buffer);
  static size_t Charge(const WriteJob &job);

  const size_t maxPending_;
  const bool force_;
  Outcomes &outcomes_;
  std::mutex lock_;
  std::condition_variable hasWork_;
  std::condition_variable hasRoom_;  // also signals a drained queue
  Batch gathering_;  // the submitting thread's, not yet queued
  std::vector<char> ownBuffer_;  // reads for jobs written on the submitting thread
  std::deque<Batch> queue_;
  size_t pendingBytes_ = 0;  // queued or being written
  bool stopping_ = false;
  std::vector<std::thread> threads_;
};
