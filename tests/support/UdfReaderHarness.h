// Runs the UDF reader on bytes held in memory, with a progress sink that
// records its calls and can answer with a chosen code.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "IsoReaderHarness.h"
#include "Udf/UdfReader.h"

namespace udf_test {

class RecordingProgress : public NArchive::NUdf::CProgressVirt {
 public:
  std::vector<UInt64> totals;
  unsigned cancelChecks = 0;
  std::vector<UInt64> completedFiles;
  HRESULT totalResult = S_OK;
  HRESULT cancelResult = S_OK;
  HRESULT completedResult = S_OK;

  HRESULT ReportTotal(UInt64 totalBytes) override;
  HRESULT CheckCancel() override;
  HRESULT ReportCompleted(UInt64 numFiles) override;
};

// Reads from memory, but fails (or throws) where told to.
class FaultyStream : public iso_test::ForwardingStream {
 public:
  explicit FaultyStream(const std::vector<uint8_t> &bytes) : ForwardingStream(bytes) {}
  HRESULT seekEndError = S_OK;
  int failingRead = -1;  // the 0-based read that fails, or -1
  // Every read that would reach this byte fails, as at a damaged sector;
  // -1 for none.
  Int64 failingOffset = -1;
  HRESULT readError = (HRESULT)0x80070017;
  bool throwInstead = false;
  unsigned reads = 0;
  UInt64 position = 0;

  HRESULT STDMETHODCALLTYPE_ Read(void *data, UInt32 size, UInt32 *processed) override;
  HRESULT STDMETHODCALLTYPE_ Seek(Int64 offset, UInt32 origin, UInt64 *newPosition) override;
};

struct UdfMemoryReader {
  std::vector<uint8_t> bytes;
  RecordingProgress progress;
  NArchive::NUdf::CVolumeReader reader;

  explicit UdfMemoryReader(std::vector<uint8_t> image) : bytes(std::move(image)) {}
  HRESULT Open(const NArchive::NUdf::CReadOptions &options = NArchive::NUdf::CReadOptions());
  // As the disc view reads: every revision, damaged entries left out.
  HRESULT OpenAllRevisions();
  HRESULT Open(IInStream *stream) { return reader.Open(stream, &progress); }
};

// A table case's description as a test name: letters and digits kept,
// everything else "_".
struct CaseName {
  template <class Info>
  std::string operator()(const Info &info) const {
    std::string name = info.param.name;
    for (char &c : name)
      if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')))
        c = '_';
    return name;
  }
};

}  // namespace udf_test
