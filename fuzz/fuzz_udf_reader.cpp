// The UDF reader on arbitrary bytes, from memory, with a progress sink
// that never cancels.
#include <cstddef>
#include <cstdint>

#include "Udf/UdfReader.h"
#include "stream/MemoryStream.h"

using namespace NArchive::NUdf;

namespace {

class CNoProgress : public CProgressVirt {
 public:
  HRESULT ReportTotal(UInt64) override { return S_OK; }
  HRESULT CheckCancel() override { return S_OK; }
  HRESULT ReportCompleted(UInt64, UInt64) override { return S_OK; }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  CMyComPtr<IInStream> stream = new CMemoryInStream(data, size);
  CNoProgress progress;
  CVolumeReader reader;
  reader.Open(stream, &progress);
  return 0;
}
