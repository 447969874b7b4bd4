#include "UdfReaderHarness.h"

#include "stream/MemoryStream.h"

namespace udf_test {

HRESULT RecordingProgress::ReportTotal(UInt64 totalBytes) {
  totals.push_back(totalBytes);
  return totalResult;
}

HRESULT RecordingProgress::CheckCancel() {
  cancelChecks++;
  return cancelResult;
}

HRESULT RecordingProgress::ReportCompleted(UInt64 numFiles, UInt64) {
  completedFiles.push_back(numFiles);
  return completedResult;
}

HRESULT FaultyStream::Read(void *data, UInt32 size, UInt32 *processed) {
  if ((int)reads++ == failingRead) {
    if (throwInstead)
      throw 77;
    if (processed)
      *processed = 0;
    return readError;
  }
  return ForwardingStream::Read(data, size, processed);
}

HRESULT FaultyStream::Seek(Int64 offset, UInt32 origin, UInt64 *newPosition) {
  if (origin == 2 && seekEndError != S_OK)
    return seekEndError;
  return ForwardingStream::Seek(offset, origin, newPosition);
}

HRESULT UdfMemoryReader::Open() {
  CMyComPtr<IInStream> stream = new CMemoryInStream(bytes.data(), bytes.size());
  return reader.Open(stream, &progress);
}

}  // namespace udf_test
