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
