/*
 * Serves image bytes by position from a file or from memory, and wraps a source in a seekable
 * stream for readers that keep a position. Both sources leave their own state untouched while
 * reading, so the position lives in the stream alone. A stream shares ownership of its source,
 * which therefore lasts at least as long as the stream does. Callers get these classes through the
 * factory functions at the end, since the classes themselves are local.
 */
#include "ImageSource.h"

#include <cstring>

#include "../platform/Platform.h"
#include "../platform/PositionalFile.h"

namespace source {

// Repeats ReadAt until count bytes have arrived, so a short read is not a failure by itself. A
// zero count succeeds without reading; after a false return the buffer may already be partly
// filled.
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

class FileSource : public ImageSource {
  NPlatform::PositionalFile _file;

 public:
  int Open(const std::string &utf8Path) { return _file.Open(utf8Path.c_str()); }
  uint64_t Size() const override { return _file.Size(); }
  int64_t ReadAt(uint64_t offset, void *buffer, size_t count) const override {
    return _file.ReadAt(offset, buffer, count);
  }
  const NPlatform::PositionalFile *File() const override { return &_file; }
};

class BytesSource : public ImageSource {
  const Byte *_data;
  size_t _size;

 public:
  BytesSource(const void *data, size_t size) : _data(static_cast<const Byte *>(data)), _size(size) {}
  uint64_t Size() const override { return _size; }
  int64_t ReadAt(uint64_t offset, void *buffer, size_t count) const override {
    if (offset >= _size)
      return 0;
    // Comparing with what is left avoids computing offset + count, which could wrap: 10 bytes read
    // from offset 8 with count 5 give 2.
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
  UInt32 STDMETHODCALLTYPE_ AddRef() override { return ++RefCount; }
  // The last Release deletes the object, so a stream has to come from new, as in NewSourceStream.
  UInt32 STDMETHODCALLTYPE_ Release() override {
    if (RefCount == 1) {
      delete this;
      return 0;
    }
    return --RefCount;
  }
  HRESULT STDMETHODCALLTYPE_ Read(void *data, UInt32 size, UInt32 *processedSize) override {
    const int64_t n = _source->ReadAt(_pos, data, size);
    if (processedSize)
      *processedSize = n > 0 ? (UInt32)n : 0;
    // A failure leaves the position where it was; the end of the image is S_OK with zero bytes
    // processed.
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
    // Only targets before the start are refused, and then the position stays unchanged. A target
    // past the end is accepted.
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
  auto source = std::make_shared<FileSource>();
  const int code = source->Open(utf8Path);
  // A caller that passes error gets the code on success too, when it is 0.
  if (error)
    *error = code;
  if (code != 0)
    return nullptr;
  return source;
}

std::shared_ptr<ImageSource> MemorySource(const void *data, size_t size) {
  return std::make_shared<BytesSource>(data, size);
}

IInStream *NewSourceStream(std::shared_ptr<const ImageSource> source) {
  return new SourceStream(std::move(source));
}

}  // namespace source
