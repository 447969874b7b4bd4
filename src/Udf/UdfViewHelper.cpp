#include "UdfViewHelper.h"

#include <chrono>
#include <cstdint>

#include "../platform/FileView.h"

namespace NArchive {
namespace NUdf {

namespace {

// The kernel maps this much around a faulting address at once, so one
// touch per step brings in every page of it that the cache holds.
const uintptr_t kFaultStep = (uintptr_t)1 << 16;
const std::chrono::microseconds kStayAwake(300);

void TouchAt(const Byte *p) {
  const volatile Byte *q = p;
  (void)*q;
}

// One touch in each fault step of [data, data + size), from the step of
// first on, then those before it; the step of first itself only where
// asked.
void TouchPages(const Byte *data, size_t size, size_t first, bool withFirst) {
  const uintptr_t begin = (uintptr_t)data;
  const uintptr_t end = begin + size;
  const uintptr_t near = (begin + first) & ~(kFaultStep - 1);
  if (withFirst)
    TouchAt(data + first);
  for (uintptr_t at = near + kFaultStep; at < end; at += kFaultStep)
    TouchAt(data + (at - begin));
  for (uintptr_t at = near; at > begin;) {
    at = at - begin > kFaultStep ? at - kFaultStep : begin;
    TouchAt(data + (at - begin));
  }
}

}  // namespace

bool CViewHelper::Start() {
  if (Running())
    return true;
  if (std::thread::hardware_concurrency() < 2)
    return false;
  _stop = false;
  try {
    _thread = std::thread(&CViewHelper::Run, this);
  } catch (...) {
    return false;
  }
  return true;
}

// The walk never waits for the helper: touches it has not begun are for
// stretches the walk has since left, so a new fill drops them, and pages a
// full queue cannot take are given back on the walk's own thread.
void CViewHelper::Add(const CJob &job) {
  bool queued = false;
  {
    std::lock_guard<std::mutex> lock(_mutex);
    if (job.Kind == kTouchRest) {
      unsigned kept = 0;
      for (unsigned k = 0; k < _count; k++) {
        const CJob &waiting = _jobs[(_first + k) % kMaxJobs];
        if (waiting.Kind == kDiscard)
          _jobs[(_first + kept++) % kMaxJobs] = waiting;
      }
      _count = kept;
    }
    if (_count < kMaxJobs) {
      _jobs[(_first + _count) % kMaxJobs] = job;
      _count++;
      queued = true;
    }
    _waiting.store(_count, std::memory_order_relaxed);
  }
  if (queued)
    _changed.notify_one();
  else if (job.Kind == kDiscard)
    NPlatform::FileView::Discard(job.Data, job.Size);
}

void CViewHelper::Touch(const Byte *data, size_t size, size_t first) { Add(CJob{data, size, first, kTouchRest}); }

void CViewHelper::TouchAll(const Byte *data, size_t size) { Add(CJob{data, size, 0, kTouchAll}); }

void CViewHelper::Discard(const Byte *data, size_t size) { Add(CJob{data, size, 0, kDiscard}); }

void CViewHelper::Run() {
  std::unique_lock<std::mutex> lock(_mutex);
  for (;;) {
    if (_count == 0 && !_stop) {
      // The walk asks again within a fraction of a millisecond, and a
      // helper woken from sleep comes too late for the pages it wants.
      lock.unlock();
      const std::chrono::steady_clock::time_point until = std::chrono::steady_clock::now() + kStayAwake;
      while (_waiting.load(std::memory_order_relaxed) == 0 && std::chrono::steady_clock::now() < until)
        std::this_thread::yield();
      lock.lock();
    }
    _changed.wait(lock, [this] { return _stop || _count != 0; });
    if (_stop)
      return;
    const CJob job = _jobs[_first];
    _first = (_first + 1) % kMaxJobs;
    _count--;
    _waiting.store(_count, std::memory_order_relaxed);
    lock.unlock();
    if (job.Kind == kDiscard)
      NPlatform::FileView::Discard(job.Data, job.Size);
    else
      TouchPages(job.Data, job.Size, job.First, job.Kind == kTouchAll);
    lock.lock();
  }
}

void CViewHelper::Stop() {
  if (!Running())
    return;
  {
    std::lock_guard<std::mutex> lock(_mutex);
    _stop = true;
  }
  _changed.notify_one();
  _thread.join();
  _stop = false;
  _first = _count = 0;
  _waiting.store(0, std::memory_order_relaxed);
}

}  // namespace NUdf
}  // namespace NArchive
