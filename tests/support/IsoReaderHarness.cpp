/*
 * Feeds image bytes to the reader through an in-memory stream, wraps such a stream so that tests
 * can override its calls, and writes images to temporary files for code that opens them by path.
 */
#include "IsoReaderHarness.h"

#include "IsoImageBuilder.h"
#include "MemoryStream.h"
#include "TestPaths.h"

namespace iso_test {

MemoryReader::MemoryReader(std::vector<uint8_t> image) : bytes(std::move(image)) {
  // Built from the member, as the parameter is empty after the move.
  reader.Stream = new CMemoryInStream(bytes.data(), bytes.size());
}

HRESULT MemoryReader::Open(const NArchive::NIso::COpenOptions &options) { return reader.Open(reader.Stream, options); }

ForwardingStream::ForwardingStream(const std::vector<uint8_t> &bytes)
    : _inner(new CMemoryInStream(bytes.data(), bytes.size())) {}

UInt32 ForwardingStream::Release() {
  if (--RefCount == 0) {
    // The count is not read after the delete, hence the literal 0.
    delete this;
    return 0;
  }
  return RefCount;
}

HRESULT ForwardingStream::Read(void *data, UInt32 size, UInt32 *processed) {
  return _inner->Read(data, size, processed);
}

HRESULT ForwardingStream::Seek(Int64 offset, UInt32 origin, UInt64 *newPosition) {
  return _inner->Seek(offset, origin, newPosition);
}

std::string WriteTempImage(const std::vector<uint8_t> &bytes, const std::string &tag) {
  const std::string path = MakeTempDir(tag) + "/" + tag + ".iso";
  // An empty path tells the caller that the write failed.
  return WriteFile(path, bytes) ? path : std::string();
}

}  // namespace iso_test
