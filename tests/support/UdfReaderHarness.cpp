/*
 * Feeds the UDF reader an image from memory and lets a test choose where things fail. The progress
 * sink notes each call before it returns its preset code, and the stream keeps a position of its
 * own, because a read is judged against failingOffset before any byte is fetched.
 */
#include "UdfReaderHarness.h"

#include "MemoryStream.h"

namespace udf_test {

HRESULT RecordingProgress::ReportTotal(UInt64 totalBytes) {
  totals.push_back(totalBytes);
  return totalResult;
}

HRESULT RecordingProgress::CheckCancel() {
  cancelChecks++;
  return cancelResult;
}

HRESULT RecordingProgress::ReportCompleted(UInt64 numFiles) {
  completedFiles.push_back(numFiles);
  return completedResult;
}

HRESULT FaultyStream::Read(void *data, UInt32 size, UInt32 *processed) {
  // The order check comes first so that the unsigned difference cannot wrap. With failingOffset
  // 2048 and position 2000, a read of 48 bytes passes and one of 49 fails.
  const bool reachesFailing =
      failingOffset >= 0 && position <= (UInt64)failingOffset && (UInt64)failingOffset - position < size;
  if ((int)reads++ == failingRead || reachesFailing) {
    if (throwInstead)
      throw 77;
    if (processed)
      *processed = 0;
    return readError;
  }
  UInt32 done = 0;
  const HRESULT result = ForwardingStream::Read(data, size, &done);
  position += done;
  if (processed)
    *processed = done;
  return result;
}

HRESULT FaultyStream::Seek(Int64 offset, UInt32 origin, UInt64 *newPosition) {
  if (origin == 2 && seekEndError != S_OK)
    return seekEndError;
  // Starts from the current position, so a seek that reports none leaves it unchanged.
  UInt64 moved = position;
  const HRESULT result = ForwardingStream::Seek(offset, origin, &moved);
  position = moved;
  if (newPosition)
    *newPosition = moved;
  return result;
}

HRESULT UdfMemoryReader::Open(const NArchive::NUdf::CReadOptions &options) {
  CRefPtr<IInStream> stream = new CMemoryInStream(bytes.data(), bytes.size());
  return reader.Open(stream, &progress, options);
}

HRESULT UdfMemoryReader::OpenAllRevisions() {
  NArchive::NUdf::CReadOptions options;
  options.AllRevisions = true;
  return Open(options);
}

}  // namespace udf_test
