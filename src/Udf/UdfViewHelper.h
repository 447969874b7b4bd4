// Page faults and their undoing for the image's view, on a helper thread.
// File Entries lie between file data, so a walk through one view of the
// whole image looks at a few pages of each stretch it comes to and leaves
// them; faulting them in and giving them back cost it more than parsing
// them does. The helper faults in the pages of the stretches the walk
// comes to while it reads their first bytes, and gives back those it
// left. Every address it is given lies in the one view, which outlives it,
// so nothing it does can touch memory that is not mapped.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <mutex>
#include <thread>

#include "../common/MyTypes.h"

namespace NArchive {
namespace NUdf {

class CViewHelper {
 public:
  CViewHelper() = default;
  ~CViewHelper() { Stop(); }
  CViewHelper(const CViewHelper &) = delete;
  CViewHelper &operator=(const CViewHelper &) = delete;

  // False where no helper runs: the machine has one processor, or the
  // system gave no thread. The caller then does without.
  bool Start();
  bool Running() const { return _thread.joinable(); }
  // Faults in the pages of [data, data + size), those after data + first
  // first, except the ones near it, which the caller is about to read.
  // Touches not begun are dropped: the walk has left their stretches.
  void Touch(const Byte *data, size_t size, size_t first);
  // All of them, for a stretch the caller expects to come to.
  void TouchAll(const Byte *data, size_t size);
  // Gives back the pages of [data, data + size), after the touches asked
  // for before.
  void Discard(const Byte *data, size_t size);
  // Drops what is not begun and joins.
  void Stop();

 private:
  enum EJobKind { kTouchRest, kTouchAll, kDiscard };
  struct CJob {
    const Byte *Data;
    size_t Size;
    size_t First;
    EJobKind Kind;
  };
  // Jobs waiting at once.
  static const unsigned kMaxJobs = 64;

  std::thread _thread;
  std::mutex _mutex;
  std::condition_variable _changed;
  // Under _mutex.
  CJob _jobs[kMaxJobs];
  unsigned _first = 0, _count = 0;
  std::atomic<unsigned> _waiting{0};  // _count, for the helper to look at unlocked
  bool _stop = false;

  void Add(const CJob &job);
  void Run();
};

}  // namespace NUdf
}  // namespace NArchive
