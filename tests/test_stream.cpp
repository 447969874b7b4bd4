// The image file stream: chunk clamping, whole-read loops, seeking and
// positions beyond 4 GiB, checked on a real file.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <vector>

#include "stream/InFileStream.h"
#include "stream/StreamUtils.h"
#include "support/TestPaths.h"

namespace {

// Widens byte by byte without decoding anything, so it gives the right path only when the path is
// ASCII.
std::u16string Wide(const std::string &s) { return std::u16string(s.begin(), s.end()); }

// Byte i is the low byte of i * 7 + i / 4096. The first term alone repeats every 256 bytes, which
// would make all 4096-byte blocks alike; the second shifts each block by one, so data from a
// neighbouring block shows up. The file is closed when out goes out of scope, before the caller
// opens it.
std::string WriteFile(const std::string &dir, const std::string &name, size_t size) {
  const std::string path = dir + "/" + name;
  std::ofstream out(path, std::ios::binary);
  std::vector<char> data(size);
  for (size_t i = 0; i < size; i++)
    data[i] = (char)(i * 7 + i / 4096);
  out.write(data.data(), (std::streamsize)data.size());
  return path;
}

// Counts how often the wrapped stream is read.
class CCountingStream : public ISequentialInStream, public CMyUnknownImp {
 public:
  // Borrowed without a reference, so the wrapped stream must outlive this object.
  ISequentialInStream *Inner;
  int Calls = 0;
  explicit CCountingStream(ISequentialInStream *inner) : Inner(inner) {}
  HRESULT STDMETHODCALLTYPE_ QueryInterface(const GUID_ &, void **) override { return E_NOINTERFACE; }
  UInt32 STDMETHODCALLTYPE_ AddRef() override { return ++RefCount; }
  // Counts down but never deletes, because the test keeps this object on the stack.
  UInt32 STDMETHODCALLTYPE_ Release() override { return --RefCount; }
  HRESULT STDMETHODCALLTYPE_ Read(void *data, UInt32 size, UInt32 *processed) override {
    Calls++;
    return Inner->Read(data, size, processed);
  }
};

class StreamTest : public ::testing::Test {
 protected:
  std::string dir = MakeTempDir("stream");
  CInFileStream *stream = new CInFileStream;
  void Open(const std::string &path) {
    ASSERT_TRUE(stream->Open(Wide(path).c_str()));
    // This is the reference that TearDown gives back, so a test calls Open once, before it uses
    // the stream.
    stream->AddRef();
  }
  void TearDown() override { stream->Release(); }
};

TEST_F(StreamTest, ReadIsClampedTo4MiBAndReadUpToGathersTheRest) {
  const size_t size = 10u << 20;
  Open(WriteFile(dir, "ten", size));
  std::vector<Byte> buf(size);
  UInt32 got = 0;
  // A short count still comes with S_OK, so a caller that needs more has to loop.
  ASSERT_EQ(S_OK, stream->Read(buf.data(), (UInt32)size, &got));
  EXPECT_EQ(4194304u, got);

  // Starts at a wrong value so that a Seek that forgets to write its output is noticed.
  UInt64 pos = 1;
  ASSERT_EQ(S_OK, stream->Seek(0, 0, &pos));
  EXPECT_EQ(0u, pos);
  CCountingStream counting(stream);
  // Goes in as the number of bytes asked for and comes back as the number read.
  size_t wanted = size;
  ASSERT_EQ(S_OK, ReadUpTo(&counting, buf.data(), &wanted));
  EXPECT_EQ(size, wanted);
  // 10 MiB arrives as 4 + 4 + 2 MiB. The loop stops once the request is met, without a further
  // read to find the end.
  EXPECT_EQ(3, counting.Calls);
  EXPECT_EQ((Byte)((size - 1) * 7 + (size - 1) / 4096), buf[size - 1]);
}

TEST_F(StreamTest, ReadExactNearTheEndIsShort) {
  Open(WriteFile(dir, "small", 8192));
  UInt64 pos = 0;
  ASSERT_EQ(S_OK, stream->Seek(-100, 2, &pos));
  EXPECT_EQ(8092u, pos);
  std::vector<Byte> buf(2048, 0xEE);
  // 2048 bytes are asked for where 100 remain. The result is S_FALSE, yet those 100 bytes are
  // delivered and the 0xEE filler after them stays.
  EXPECT_EQ(S_FALSE, ReadExact(stream, buf.data(), buf.size()));
  EXPECT_EQ((Byte)(8191 * 7 + 8191 / 4096), buf[99]);
  EXPECT_EQ(0xEE, buf[100]);
  UInt32 got = 5;
  EXPECT_EQ(S_OK, stream->Read(buf.data(), 10, &got));
  EXPECT_EQ(0u, got);
}

TEST_F(StreamTest, SeekOriginsAndFailures) {
  Open(WriteFile(dir, "seek", 5000));
  UInt64 pos = 0;
  EXPECT_EQ(S_OK, stream->Seek(0, 2, &pos));
  EXPECT_EQ(5000u, pos);
  EXPECT_EQ(S_OK, stream->Seek(-1000, 1, &pos));
  EXPECT_EQ(4000u, pos);

  pos = 12345;
  EXPECT_EQ(STG_E_INVALIDFUNCTION, stream->Seek(0, 3, &pos));
  EXPECT_EQ(12345u, pos);

  // A negative target fails the way Windows does and leaves the position.
  EXPECT_EQ(HResultFromWin32(131), stream->Seek(-1, 0, &pos));
  // Moving by 0 from the current position reports it: still 4000 after both failed seeks.
  EXPECT_EQ(S_OK, stream->Seek(0, 1, &pos));
  EXPECT_EQ(4000u, pos);

  // Seeking past the end succeeds; a read there gives S_OK with 0 bytes, and the size stays 5000.
  EXPECT_EQ(S_OK, stream->Seek(100000, 0, &pos));
  UInt32 got = 1;
  Byte b;
  EXPECT_EQ(S_OK, stream->Read(&b, 1, &got));
  EXPECT_EQ(0u, got);

  UInt64 size = 0;
  EXPECT_EQ(S_OK, stream->GetSize(&size));
  EXPECT_EQ(5000u, size);
}

TEST_F(StreamTest, PositionsBeyond4GiB) {
  const std::string path = dir + "/sparse";
  // Needs 33 bits. Cut to 32 bits it would be 1 GiB + 123, which lies in the zero-filled gap, so
  // the read below would not find the text.
  const UInt64 far = (5ull << 30) + 123;
  {
    std::ofstream out(path, std::ios::binary);
    out.seekp((std::streamoff)far);
    out.write("FAR!", 4);
  }
  Open(path);
  UInt64 pos = 0;
  ASSERT_EQ(S_OK, stream->Seek(0, 2, &pos));
  EXPECT_EQ(far + 4, pos);
  ASSERT_EQ(S_OK, stream->Seek((Int64)far, 0, &pos));
  EXPECT_EQ(far, pos);
  char buf[4] = {};
  EXPECT_EQ(S_OK, ReadExact(stream, buf, 4));
  EXPECT_EQ(std::string("FAR!"), std::string(buf, 4));
  // A position whose low word is all ones is a valid position.
  ASSERT_EQ(S_OK, stream->Seek(0xFFFFFFFFll, 0, &pos));
  EXPECT_EQ(0xFFFFFFFFull, pos);
  UInt64 size = 0;
  EXPECT_EQ(S_OK, stream->GetSize(&size));
  EXPECT_EQ(far + 4, size);
}

// Nothing in the library queries interfaces; the stream still answers for
// its three, with the right part and a reference, and for nothing else.
TEST_F(StreamTest, QueryInterfaceAnswersForItsThreeInterfaces) {
  Open(WriteFile(dir, "query", 16));
  void *out = nullptr;
  ASSERT_EQ(S_OK, stream->QueryInterface(IID_IUnknown_, &out));
  EXPECT_EQ(static_cast<IInStream *>(stream), out);
  ASSERT_EQ(S_OK, stream->QueryInterface(IID_IInStream_, &out));
  EXPECT_EQ(static_cast<IInStream *>(stream), out);
  ASSERT_EQ(S_OK, stream->QueryInterface(IID_IStreamGetSize_, &out));
  ASSERT_EQ(static_cast<IStreamGetSize *>(stream), out);
  UInt64 size = 0;
  EXPECT_EQ(S_OK, static_cast<IStreamGetSize *>(out)->GetSize(&size));
  EXPECT_EQ(16u, size);
  // One reference from Open and one from each of the three successful queries.
  EXPECT_EQ(4u, stream->RefCount);

  // Differs from IInStream's identifier in the last byte only.
  GUID_ other = IID_IInStream_;
  other.Data4[7] ^= 1;
  // Points at a known address to show that a refused query leaves the output alone.
  void *untouched = &size;
  EXPECT_EQ(E_NOINTERFACE, stream->QueryInterface(other, &untouched));
  EXPECT_EQ(&size, untouched);
  EXPECT_EQ(4u, stream->RefCount);
  for (int i = 0; i < 3; i++)
    stream->Release();
}

TEST(StreamOpen, FailuresGiveThePlatformsErrorCodes) {
  const std::string dir = MakeTempDir("streamopen");
  struct Case {
    std::string path;
    // Win32 codes: 2 is file not found, 3 path not found, 5 access denied, which is also what
    // opening a directory as a file gives.
    UInt32 error;
  } cases[] = {
      {dir + "/missing.iso", 2},
      {dir + "/no/such/folder/x.iso", 3},
      {dir, 5},
      {"", 3},
  };
  for (const Case &c : cases) {
    CReadOnlyFile file;
    EXPECT_FALSE(file.Open(Wide(c.path).c_str())) << c.path;
    EXPECT_EQ(c.error, NPlatform::GetLastError()) << c.path;
  }
}

}  // namespace
