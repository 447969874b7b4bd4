/*
 * Gives positional reads over a file or a block of memory, and wraps either as a seekable stream.
 * Both sources cut a read at the image's end and return 0 from there on, which the exact read and
 * the stream rely on to notice the end. The file source shares one file position among its
 * callers, while each stream keeps a position of its own.
 */
#include "ImageSource.h"

#include <cstring>
#include <mutex>
#include <vector>

#include "../platform/Platform.h"
#include "../stream/FileIO.h"

namespace disc {

// Repeats short reads until count is met. The end of the image and a failure both give false, and
// the buffer may then be partly filled; a count of 0 succeeds without reading.
bool ImageSource::ReadExactAt(uint64_t offset, void *buffer, size_t count) const {
  Byte *dest = static_cast<Byte *>(buffer);
  while (count > 0) {
    const int64_t n = ReadAt(offset, dest, count);
    if (n <= 0)
      return false;
    dest += n;
    offset += (uint64_t)n;
    count -= (size_t)n;
  }
  return true;
}

namespace {

// Until the platform layer offers a positional read, one file position
// behind a lock keeps reads whole.
class FileSource : public ImageSource {
  mutable std::mutex _lock;
  mutable CReadOnlyFile _file;
  uint64_t _size = 0;

 public:
  bool Open(const char16_t *path) {
    if (!_file.Open(path) || !_file.GetLength(_size))
      return false;
    return true;
  }
  uint64_t Size() const override { return _size; }
  int64_t ReadAt(uint64_t offset, void *buffer, size_t count) const override {
    if (offset >= _size || count == 0)
      return 0;
    // Subtracting cannot wrap, as offset is below _size here. With 10000 bytes, 4096 asked at 9000
    // become 1000.
    if (count > _size - offset)
      count = (size_t)(_size - offset);
    // Held from the seek through the last chunk: another thread's seek in between would move the
    // position under this read.
    std::lock_guard<std::mutex> hold(_lock);
    UInt64 at = 0;
    if (!_file.Seek((Int64)offset, NPlatform::kFileBegin, at) || at != offset)
      return -1;
    Byte *dest = static_cast<Byte *>(buffer);
    size_t done = 0;
    while (done < count) {
      const size_t left = count - done;
      const UInt32 want = left < CReadOnlyFile::kChunkSizeMax ? (UInt32)left : CReadOnlyFile::kChunkSizeMax;
      UInt32 got = 0;
      // A failure after some bytes returns those bytes; a caller that goes on from there meets the
      // error as -1.
      if (!_file.ReadChunk(dest + done, want, got))
        return done > 0 ? (int64_t)done : -1;
      if (got == 0)
        break;
      done += got;
    }
    return (int64_t)done;
  }
};

// Borrows the memory, which must outlive the source. Reads change nothing, so they need no lock.
class BytesSource : public ImageSource {
  const Byte *_data;
  size_t _size;

 public:
  BytesSource(const void *data, size_t size) : _data(static_cast<const Byte *>(data)), _size(size) {}
  uint64_t Size() const override { return _size; }
  int64_t ReadAt(uint64_t offset, void *buffer, size_t count) const override {
    if (offset >= _size)
      return 0;
    if (count > _size - offset)
      count = (size_t)(_size - offset);
    std::memcpy(buffer, _data + offset, count);
    return (int64_t)count;
  }
};

class SourceStream : public IInStream, public CMyUnknownImp {
  std::shared_ptr<const ImageSource> _source;
  UInt64 _pos = 0;

 public:
  explicit SourceStream(std::shared_ptr<const ImageSource> source) : _source(std::move(source)) {}
  HRESULT STDMETHODCALLTYPE_ QueryInterface(const GUID_ &, void **) override { return E_NOINTERFACE; }
  UInt32 STDMETHODCALLTYPE_ AddRef() override { return ++__m_RefCount; }
  UInt32 STDMETHODCALLTYPE_ Release() override {
    // The last reference deletes the object, so the count must not be touched afterwards.
    if (__m_RefCount == 1) {
      delete this;
      return 0;
    }
    return --__m_RefCount;
  }
  // The position advances only by bytes read: a failure leaves it in place and reports 0 bytes. At
  // the end the result is S_OK with 0 bytes.
  HRESULT STDMETHODCALLTYPE_ Read(void *data, UInt32 size, UInt32 *processedSize) override {
    const int64_t n = _source->ReadAt(_pos, data, size);
    if (processedSize)
      *processedSize = n > 0 ? (UInt32)n : 0;
    if (n < 0)
      return E_FAIL;
    _pos += (UInt64)n;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE_ Seek(Int64 offset, UInt32 origin, UInt64 *newPosition) override {
    if (origin > NPlatform::kFileEnd)
      return STG_E_INVALIDFUNCTION;
    const Int64 base = origin == NPlatform::kFileBegin ? 0
                       : origin == NPlatform::kFileCurrent ? (Int64)_pos
                                                           : (Int64)_source->Size();
    // Positions stay far below 2^63: the image size bounds the base.
    const Int64 target = base + offset;
    // A refused seek leaves _pos as it was. A target past the end is accepted, and reads there
    // give 0 bytes from the sources above.
    if (target < 0)
      return HResultFromWin32(NPlatform::kErrorNegativeSeek);
    _pos = (UInt64)target;
    if (newPosition)
      *newPosition = _pos;
    return S_OK;
  }
};

}  // namespace

std::shared_ptr<ImageSource> OpenFileSource(const std::string &utf8Path, int *error) {
  if (error)
    *error = 0;
  // The length -1 makes the count include the terminating NUL, which Open needs: "a.iso" gives 6
  // units. This first call only measures.
  const int units = NPlatform::MultiByteToWideChar(NPlatform::kCpUtf8, 0, utf8Path.c_str(), -1, nullptr, 0);
  std::vector<char16_t> wide(units > 0 ? (size_t)units : 1, 0);
  if (units <= 0 ||
      NPlatform::MultiByteToWideChar(NPlatform::kCpUtf8, 0, utf8Path.c_str(), -1, wide.data(), units) <= 0) {
    if (error)
      *error = (int)NPlatform::kErrorNoUnicodeTranslation;
    return nullptr;
  }
  auto source = std::make_shared<FileSource>();
  if (!source->Open(wide.data())) {
    if (error)
      *error = (int)NPlatform::GetLastError();
    return nullptr;
  }
  return source;
}

std::shared_ptr<ImageSource> MemorySource(const void *data, size_t size) {
  return std::make_shared<BytesSource>(data, size);
}

// The stream shares ownership of source, so the caller may let go of its own pointer.
IInStream *NewSourceStream(std::shared_ptr<const ImageSource> source) {
  return new SourceStream(std::move(source));
}

}  // namespace disc
