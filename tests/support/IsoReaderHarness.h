// Runs the ISO reader on bytes held in memory.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "Iso/IsoReader.h"

namespace iso_test {

// A reader over the given bytes; Open is left to the test.
struct MemoryReader {
  std::vector<uint8_t> bytes;
  NArchive::NIso::CVolumeReader reader;

  explicit MemoryReader(std::vector<uint8_t> image);
  HRESULT Open(const NArchive::NIso::COpenOptions &options = NArchive::NIso::COpenOptions());
};

// A stream passing every call to the stream over memory it wraps, for
// tests that watch or disturb the reader's reads and seeks.
class ForwardingStream : public IInStream, public CMyUnknownImp {
  CRefPtr<IInStream> _inner;

 public:
  ForwardingStream(const std::vector<uint8_t> &bytes);
  HRESULT STDMETHODCALLTYPE_ QueryInterface(const GUID_ &, void **) override { return E_NOINTERFACE; }
  UInt32 STDMETHODCALLTYPE_ AddRef() override { return ++RefCount; }
  UInt32 STDMETHODCALLTYPE_ Release() override;
  HRESULT STDMETHODCALLTYPE_ Read(void *data, UInt32 size, UInt32 *processed) override;
  HRESULT STDMETHODCALLTYPE_ Seek(Int64 offset, UInt32 origin, UInt64 *newPosition) override;
};

// Writes the bytes to a new file in a fresh temporary folder.
std::string WriteTempImage(const std::vector<uint8_t> &bytes, const std::string &tag);

}  // namespace iso_test
