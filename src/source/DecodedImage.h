// The decoded bytes of a compressed image, served by position from a
// fixed cache of decoded windows. A format says how one window is
// decoded; readers of different windows decode at once, and readers of
// the window being decoded wait for it rather than decode it again.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "Decompress.h"
#include "ImageSource.h"

namespace source {

// The bytes the cache of one image holds at most.
const size_t kWindowCacheBytes = 16u << 20;

class DecodedImage : public ImageSource {
 public:
  DecodedImage(std::shared_ptr<const ImageSource> file, uint64_t size, uint32_t window);
  uint64_t Size() const override { return _size; }
  int64_t ReadAt(uint64_t offset, void *buffer, size_t count) const override;
  // Offers the decoded bytes of a whole window that decoding passed over
  // to the cache, where a slot is free or idle; offset a multiple of the
  // window, count the window's length.
  void Keep(uint64_t offset, const uint8_t *bytes, size_t count) const;

 protected:
  // The decoded bytes [offset, offset + count) of one window, offset a
  // multiple of the window; false with *reason. Called by many threads.
  virtual bool DecodeWindow(uint64_t offset, uint8_t *out, size_t count, std::string *reason) const = 0;

  uint32_t Window() const { return _window; }

  const std::shared_ptr<const ImageSource> _file;

 private:
  struct Slot {
    uint64_t window = UINT64_MAX;
    std::unique_ptr<uint8_t[]> bytes;
    bool loading = false;
    unsigned readers = 0;
    uint64_t used = 0;
  };
  // Copies the bytes of window w from within into dest, decoding the
  // window first when no slot holds it.
  bool CopyWindow(uint64_t w, size_t within, uint8_t *dest, size_t count) const;

  const uint64_t _size;
  const uint32_t _window;
  mutable std::mutex _lock;
  mutable std::condition_variable _loaded;
  mutable std::vector<Slot> _slots;
  mutable uint64_t _clock = 0;
};

// Keeps reason as the calling thread's LastReadFailure(*image).
void NoteReadFailure(const ImageSource *image, const std::string &reason);

// Reports a first pass's progress at most every step bytes, and at its end.
class ProgressSteps {
 public:
  ProgressSteps(const PassProgress &progress, uint64_t total) : _progress(progress), _total(total) {}
  void At(uint64_t done) {
    if (_progress && (done >= _next || done == _total)) {
      _progress(done, _total);
      _next = done + kStep;
    }
  }
  void Done() {
    if (_progress)
      _progress(_total, _total);
  }

 private:
  static constexpr uint64_t kStep = 4u << 20;
  const PassProgress &_progress;
  const uint64_t _total;
  uint64_t _next = 0;
};

}  // namespace source
