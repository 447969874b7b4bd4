// The bytes of an image, read by position: any number of threads may read
// one source at once, since no read moves a shared file position.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "../stream/StreamInterfaces.h"

namespace NPlatform {
class PositionalFile;
}

namespace source {

class ImageSource {
 public:
  virtual ~ImageSource() = default;
  virtual uint64_t Size() const = 0;
  // Up to count bytes at offset: fewer only at the end of the image; -1
  // when the platform fails.
  virtual int64_t ReadAt(uint64_t offset, void *buffer, size_t count) const = 0;

  // All count bytes at offset, or false.
  bool ReadExactAt(uint64_t offset, void *buffer, size_t count) const;
  // The file the bytes come from, for readers that look at them in place;
  // null when they come from elsewhere.
  virtual const NPlatform::PositionalFile *File() const { return nullptr; }

  // Sources of CD sectors (the 2048-byte blocks of raw sectors) say more.
  // As ReadAt; *damaged is the first 2048-byte block read whose stored
  // sector failed its checks (its bytes are served as stored), or -1.
  virtual int64_t ReadChecked(uint64_t offset, void *buffer, size_t count, int64_t *damaged) const {
    *damaged = -1;
    return ReadAt(offset, buffer, count);
  }
  // True when blocks come from whole sectors, so that Form 2 sectors can
  // give their 2324-byte payloads.
  virtual bool HoldsForm2() const { return false; }
  // Up to count bytes of the 2324-byte Form 2 payloads of the sectors
  // from block on, from offset into them; fewer at the end of the data, -1
  // where HoldsForm2 is false. *damaged as for ReadChecked.
  virtual int64_t ReadPayload(uint32_t block, uint64_t offset, void *buffer, size_t count, int64_t *damaged) const {
    (void)block;
    (void)offset;
    (void)buffer;
    (void)count;
    *damaged = -1;
    return -1;
  }
};

// Null with *error set (errno or the Win32 error) when the file cannot be
// opened.
std::shared_ptr<ImageSource> OpenFileSource(const std::string &utf8Path, int *error);
// Bytes the caller keeps alive for as long as the source lives.
std::shared_ptr<ImageSource> MemorySource(const void *data, size_t size);

// A seekable stream over a source for the readers, which read while a tree
// is opened; each opening takes its own, so the position is never shared.
IInStream *NewSourceStream(std::shared_ptr<const ImageSource> source);

}  // namespace source
